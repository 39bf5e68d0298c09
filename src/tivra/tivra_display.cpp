/*
 * Turns an interpreter value into display text in UTF-8, appended to the caller's string.
 * append_display makes a Printer, whose value() writes primitives directly and passes objects to
 * object(); that picks a form by built-in class from kShapes, or else a brace block. The forms
 * call back into value() or property() for what they hold. A false return means stop: an
 * interpreter call failed or the text outgrew kMaxDisplayBytes, and what was written so far stays
 * in the string.
 */
#include "tivra/tivra_display.h"

#include "tivra/spidermonkey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kalmora {
namespace {

// Printing checks for an interrupt after every slice of a long string, every
// so many values and every so much output, so that printing a huge or deeply
// nested result still honours the evaluation bound.
constexpr size_t kCharsPerCheck = size_t{1} << 20;
constexpr size_t kValuesPerCheck = 1024;
constexpr size_t kOutputPerCheck = size_t{1} << 20;
constexpr std::string_view kIndent = "    ";

// Number, String and Boolean objects keep their primitive in this slot.
constexpr size_t kBoxedPrimitiveSlot = 0;

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a code point that is not a surrogate; append_two_byte sends lone ones to append_escape
// instead. U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A lone surrogate has no UTF-8 form, so it is written as an escape.
void append_escape(std::string& out, char16_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// A Latin-1 unit is its own code point, so those from 0x80 up take two bytes: 0xE9 becomes C3 A9.
void append_latin1(std::string& out, const JS::Latin1Char* chars, size_t length) {
  for (size_t i = 0; i < length; ++i) append_utf8(out, chars[i]);
}

void append_two_byte(std::string& out, const char16_t* chars, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = chars[i];
    // A high surrogate in the last place of the range counts as lone, since its partner cannot be
    // seen from here.
    if (is_high_surrogate(c) && i + 1 < length && is_low_surrogate(chars[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (chars[i + 1] - 0xDC00));
      ++i;
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      append_escape(out, c);
    } else {
      append_utf8(out, c);
    }
  }
}

// The string's characters as UTF-8, lone surrogates escaped.
bool append_text(JSContext* cx, JS::HandleString str, std::string& out) {
  const size_t length = JS_GetStringLength(str);
  for (size_t begin = 0; begin < length;) {
    // Fetched anew for each slice, because the interrupt check at the end of the loop may collect
    // garbage and a raw pointer kept across it could go stale. Only `str` is rooted.
    JSLinearString* linear = JS_EnsureLinearString(cx, str);
    if (!linear) return false;
    size_t end = std::min(length, begin + kCharsPerCheck);
    {
      JS::AutoCheckCannotGC nogc;
      if (JS::LinearStringHasLatin1Chars(linear)) {
        append_latin1(out, JS::GetLatin1LinearStringChars(nogc, linear) + begin, end - begin);
      } else {
        const char16_t* chars = JS::GetTwoByteLinearStringChars(nogc, linear);
        if (end < length && is_high_surrogate(chars[end - 1])) ++end;  // keep pairs whole
        append_two_byte(out, chars + begin, end - begin);
      }
    }
    begin = end;
    // Tested once per slice, so the text can pass the limit by up to a slice's output before this
    // stops it. No exception is set here.
    if (out.size() > kMaxDisplayBytes) return false;
    if (begin < length && !JS_CheckForInterrupt(cx)) return false;
  }
  return true;
}

void append_number(std::string& out, double d) {
  // -0 compares equal to 0, and the standard number conversion prints both as "0", so the sign bit
  // has to be asked.
  if (d == 0 && std::signbit(d)) {
    out += "-0";
    return;
  }
  char text[JS::MaximumNumberToStringLength];
  JS::NumberToString(d, text);
  out += text;
}

// Map and Set forEach callback: appends (key, value) to the array given as `this`.
bool collect_entry(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject sink(cx, &args.thisv().toObject());
  uint32_t length = 0;
  // forEach passes the value first and the key second, so argument 1 is stored first and keys land
  // on even indexes. A Set passes its item as both and so fills two places too. Defining the
  // elements, rather than setting them, keeps setters on the script's Array.prototype out of it.
  if (!JS::GetArrayLength(cx, sink, &length) ||
      !JS_DefineElement(cx, sink, length, args.get(1), JSPROP_ENUMERATE) ||
      !JS_DefineElement(cx, sink, length + 1, args.get(0), JSPROP_ENUMERATE)) {
    return false;
  }
  args.rval().setUndefined();
  return true;
}

const char* accessor_text(const JS::PropertyDescriptor& desc) {
  if (desc.getter() && desc.setter()) return "Getter & Setter";
  if (desc.getter()) return "Getter";
  if (desc.setter()) return "Setter";
  // Reached when both halves are undefined, as Object.defineProperty(o, "x", {get: undefined})
  // makes them.
  return "undefined";
}

// Walks a value depth first and writes as it goes. Printing can run script code, through proxy
// traps or the getters and conversions behind an error's name and message, so a step may throw or
// change the objects being printed.
class Printer {
 public:
  Printer(JSContext* cx, std::string& out)
      : cx_(cx), out_(out), next_output_check_(out.size() + kOutputPerCheck), path_(cx) {}

  // `nested` is false only for the value being displayed itself; `depth` is
  // the indentation level of the brace block the value sits in.
  bool value(JS::HandleValue v, bool nested, int depth) {
    if (!checkpoint()) return false;
    switch (v.type()) {
      case JS::ValueType::Undefined:
        out_ += "undefined";
        return true;
      case JS::ValueType::Null:
        out_ += "null";
        return true;
      case JS::ValueType::Boolean:
        out_ += v.toBoolean() ? "true" : "false";
        return true;
      case JS::ValueType::Int32:
      case JS::ValueType::Double:
        append_number(out_, v.toNumber());
        return true;
      case JS::ValueType::String:
        return quoted(v.toString());
      case JS::ValueType::BigInt:
        return bigint(v.toBigInt());
      case JS::ValueType::Symbol:
        return symbol(v.toSymbol());
      case JS::ValueType::Object: {
        JS::RootedObject obj(cx_, &v.toObject());
        return object(obj, nested, depth);
      }
      default:
        out_ += "undefined";
        return true;
    }
  }

 private:
  using Shape = bool (Printer::*)(JS::HandleObject, bool nested, int depth);
  // The forms share one signature, whether or not they use all of it, so that object() can call
  // them through one pointer type.
  struct ShapeRow {
    js::ESClass cls;
    Shape print;
  };
  // Objects with a form of their own; every other object is a brace block.
  static const ShapeRow kShapes[];

  bool object(JS::HandleObject obj, bool nested, int depth);

  bool quoted(JSString* str) {
    JS::RootedString s(cx_, str);
    // Only the surrounding quotes are added: quotes, backslashes and newlines inside the string go
    // out unescaped.
    out_ += '"';
    if (!append_text(cx_, s, out_)) return false;
    out_ += '"';
    return true;
  }

  bool bigint(JS::BigInt* value) {
    JS::Rooted<JS::BigInt*> b(cx_, value);
    JS::RootedString digits(cx_, JS::BigIntToString(cx_, b, 10));
    if (!digits || !append_text(cx_, digits, out_)) return false;
    out_ += 'n';
    return true;
  }

  bool symbol(JS::Symbol* value) {
    JS::RootedSymbol sym(cx_, value);
    JS::RootedString description(cx_, JS::GetSymbolDescription(sym));
    out_ += "Symbol(";
    // A symbol made without a description yields null here and prints as "Symbol()".
    if (description && !append_text(cx_, description, out_)) return false;
    out_ += ')';
    return true;
  }

  bool array(JS::HandleObject obj, bool nested, int depth) {
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx_, obj, &length)) return false;
    // Nested arrays show only their length, so [[], [7, 8]] prints as "[ Array(0), Array(2) ]". As
    // they are not entered, an array that contains itself needs no cycle check.
    if (nested || length == 0) {
      out_ += nested ? "Array(" + std::to_string(length) + ")" : "[]";
      return true;
    }
    out_ += "[ ";
    JS::RootedId id(cx_);
    for (uint32_t i = 0; i < length; ++i) {
      if (i > 0) out_ += ", ";
      // Holes are visited one by one, each adding "<empty>" and a separator, nine bytes. The
      // checkpoint in property() is what ends a huge sparse array, after about 116,500 of them.
      if (!JS_IndexToId(cx_, i, &id) || !property(obj, id, "<empty>", depth)) return false;
    }
    out_ += " ]";
    return true;
  }

  bool map(JS::HandleObject obj, bool nested, int depth) {
    return collection(obj, nested, depth, "Map", JS::MapSize(cx_, obj));
  }
  bool set(JS::HandleObject obj, bool nested, int depth) {
    return collection(obj, nested, depth, "Set", JS::SetSize(cx_, obj));
  }

  bool collection(JS::HandleObject obj, bool nested, int depth, std::string_view label,
                  uint32_t size) {
    if (nested || size == 0) {
      out_ += label;
      out_ += "(" + std::to_string(size) + ")";
      return true;
    }
    const bool is_map = label == "Map";
    // The entries are read through the built-in forEach, which a script cannot
    // redirect by replacing the iterator methods.
    JS::RootedObject sink(cx_, JS::NewArrayObject(cx_, 0));
    JSFunction* fn = JS_NewFunction(cx_, collect_entry, 3, 0, "collect");
    if (!sink || !fn) return false;
    // `fn` is not rooted, so nothing that can collect may come between its creation and this line.
    JS::RootedValue callback(cx_, JS::ObjectValue(*JS_GetFunctionObject(fn)));
    JS::RootedValue sink_value(cx_, JS::ObjectValue(*sink));
    if (!(is_map ? JS::MapForEach(cx_, obj, callback, sink_value)
                 : JS::SetForEach(cx_, obj, callback, sink_value))) {
      return false;
    }
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx_, sink, &length)) return false;
    out_ += label;
    out_ += " { ";
    JS::RootedValue item(cx_);
    // Two places per entry, for a Set as well: new Set([5]) fills the sink with 5, 5 and prints
    // "Set { 5 }". The entries were copied beforehand, so script code run while an item prints
    // cannot disturb the walk.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      if (i > 0) out_ += ", ";
      if (!JS_GetElement(cx_, sink, i, &item) || !value(item, true, depth)) return false;
      if (is_map) {
        out_ += " \u2192 ";
        if (!JS_GetElement(cx_, sink, i + 1, &item) || !value(item, true, depth)) return false;
      }
    }
    out_ += " }";
    return true;
  }

  bool error(JS::HandleObject obj, bool, int) {
    // Gathered apart from the output, so that a message that throws after the name was read leaves
    // no half-written error behind.
    std::string text;
    if (read_text(obj, "name", text) && (text += ": ", read_text(obj, "message", text))) {
      out_ += text;
      return true;
    }
    // A stop or an exhausted heap ends the display; a failing getter does not.
    if (!JS_IsExceptionPending(cx_) || JS_IsThrowingOutOfMemory(cx_)) return false;
    // The exception is dropped because printing goes on with further interpreter calls, which
    // expect none pending.
    JS_ClearPendingException(cx_);
    out_ += "<error>";
    return true;
  }

  bool read_text(JS::HandleObject obj, const char* key, std::string& text) {
    JS::RootedValue v(cx_);
    if (!JS_GetProperty(cx_, obj, key, &v)) return false;
    // This can run the script's own toString or valueOf, and throws for a Symbol.
    JS::RootedString s(cx_, JS::ToString(cx_, v));
    return s && append_text(cx_, s, text);
  }

  bool promise(JS::HandleObject obj, bool, int depth) {
    // A promise fulfilled with an object that holds the same promise leads back here, and the
    // second meeting prints "[Cycle]".
    if (on_path(obj)) return cycle();
    const JS::PromiseState state = JS::GetPromiseState(obj);
    if (state == JS::PromiseState::Pending) {
      out_ += "Promise { <pending> }";
      return true;
    }
    out_ += state == JS::PromiseState::Rejected ? "Promise { <rejected> " : "Promise { ";
    JS::RootedValue result(cx_, JS::GetPromiseResult(obj));
    if (!path_.append(obj) || !value(result, true, depth)) return false;
    path_.popBack();
    out_ += " }";
    return true;
  }

  bool boxed_number(JS::HandleObject obj, bool nested, int depth) {
    return boxed(obj, nested, depth, "Number");
  }
  bool boxed_string(JS::HandleObject obj, bool nested, int depth) {
    return boxed(obj, nested, depth, "String");
  }
  bool boxed_boolean(JS::HandleObject obj, bool nested, int depth) {
    return boxed(obj, nested, depth, "Boolean");
  }

  bool boxed(JS::HandleObject obj, bool nested, int depth, std::string_view label) {
    // The fixed slot holds the primitive only on the real boxed object, not on a proxy standing
    // for one, so a proxy is shown by its properties.
    if (js::IsProxy(obj)) return block(obj, nested, depth);
    // Reading the slot bypasses valueOf and toString, which a script may have replaced: new
    // Number(5) prints as "Number { 5 }" regardless.
    JS::RootedValue primitive(cx_, JS::GetReservedSlot(obj, kBoxedPrimitiveSlot));
    out_ += label;
    out_ += " { ";
    if (!value(primitive, true, depth)) return false;
    out_ += " }";
    return true;
  }

  // Every own property, enumerable or not, in the object's own key order.
  bool block(JS::HandleObject obj, bool, int depth) {
    if (on_path(obj)) return cycle();
    JS::RootedIdVector keys(cx_);
    if (!js::GetPropertyKeys(cx_, obj, JSITER_OWNONLY | JSITER_HIDDEN | JSITER_SYMBOLS, &keys)) {
      return false;
    }
    if (keys.empty()) {
      out_ += "{}";
      return true;
    }
    if (!path_.append(obj)) return false;
    out_ += "{\n";
    for (size_t i = 0; i < keys.length(); ++i) {
      if (i > 0) out_ += ",\n";
      indent(depth + 1);
      if (!key(keys[i])) return false;
      out_ += ": ";
      // The keys were listed earlier, so one deleted meanwhile, say by a proxy trap, is found
      // missing and shown as "undefined".
      if (!property(obj, keys[i], "undefined", depth + 1)) return false;
    }
    out_ += '\n';
    indent(depth);
    out_ += '}';
    path_.popBack();
    return true;
  }

  bool key(JS::HandleId id) {
    // Integer keys are held as numbers, not strings, so they must be handled before toString()
    // below.
    if (id.isInt()) {
      out_ += std::to_string(id.toInt());
      return true;
    }
    if (id.isSymbol()) return symbol(id.toSymbol());
    JS::RootedString s(cx_, id.toString());
    return append_text(cx_, s, out_);
  }

  // An own property's value, its accessor kind, or `missing` when it has none.
  bool property(JS::HandleObject obj, JS::HandleId id, const char* missing, int depth) {
    // Needed besides the one in value(), because holes and accessors return without getting there.
    if (!checkpoint()) return false;
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(cx_);
    // Reading the descriptor instead of the property means an accessor is named, not run.
    if (!JS_GetOwnPropertyDescriptorById(cx_, obj, id, &desc)) return false;
    if (desc.isNothing()) {
      out_ += missing;
      return true;
    }
    if (desc->isAccessorDescriptor()) {
      out_ += accessor_text(*desc);
      return true;
    }
    JS::RootedValue v(cx_, desc->value());
    return value(v, true, depth);
  }

  // The path holds ancestors only: in {a: o, b: o} both print in full, as the first is popped
  // before the second is met.
  bool on_path(JS::HandleObject obj) const {
    return std::find(path_.begin(), path_.end(), obj.get()) != path_.end();
  }

  bool cycle() {
    out_ += "[Cycle]";
    return true;
  }

  void indent(int depth) {
    for (int i = 0; i < depth; ++i) out_ += kIndent;
  }

  bool checkpoint() {
    if (out_.size() > kMaxDisplayBytes) return false;
    // The interrupt check is skipped only while neither mark is reached, so the 1024th value
    // triggers it however little was written.
    if (++values_ % kValuesPerCheck != 0 && out_.size() < next_output_check_) return true;
    next_output_check_ = out_.size() + kOutputPerCheck;
    // When the interrupt callback refuses to go on, this returns false with no exception pending,
    // which is how error() tells a stop from a getter that threw.
    return JS_CheckForInterrupt(cx_);
  }

  JSContext* cx_;
  std::string& out_;
  size_t values_ = 0;
  size_t next_output_check_;
  // The objects whose brace block is being printed; on failure the printer is
  // abandoned, so early returns leave it as it is.
  JS::RootedVector<JSObject*> path_;
};

// A class without a row, such as Date, is shown by its own properties; a new Date has none and
// prints as "{}".
const Printer::ShapeRow Printer::kShapes[] = {
    {js::ESClass::Array, &Printer::array},
    {js::ESClass::Map, &Printer::map},
    {js::ESClass::Set, &Printer::set},
    {js::ESClass::Error, &Printer::error},
    {js::ESClass::Promise, &Printer::promise},
    {js::ESClass::Number, &Printer::boxed_number},
    {js::ESClass::String, &Printer::boxed_string},
    {js::ESClass::Boolean, &Printer::boxed_boolean},
};

bool Printer::object(JS::HandleObject obj, bool nested, int depth) {
  js::AutoCheckRecursionLimit recursion(cx_);
  // Each nesting level uses native stack, so a very deep chain of objects ends here with the
  // interpreter's recursion error.
  if (!recursion.check(cx_)) return false;
  js::ESClass cls;
  // Goes by internal class, not by prototype: Object.create(Map.prototype) is a brace block, while
  // a Map given another prototype still prints as a Map.
  if (!JS::GetBuiltinClass(cx_, obj, &cls)) return false;
  for (const ShapeRow& row : kShapes) {
    if (row.cls == cls) return (this->*row.print)(obj, nested, depth);
  }
  return block(obj, nested, depth);
}

}  // namespace

bool append_display(JSContext* cx, JS::Handle<JS::Value> value, std::string& out) {
  Printer printer(cx, out);
  // The size is tested again because closing text follows the last check. An ASCII string of
  // 1048575 characters passes append_text with its opening quote, at exactly the limit, and the
  // closing quote takes it one over.
  return printer.value(value, false, 0) && out.size() <= kMaxDisplayBytes;
}

}  // namespace kalmora
