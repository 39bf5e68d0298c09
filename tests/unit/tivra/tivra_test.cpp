/*
 * Runs small scripts through tivra_execute and compares the text that comes back, either the
 * displayed completion value or the error. Tables feed three parameterized suites: answers,
 * rejections, and limits that must leave the engine usable. The remaining tests cover what tables
 * can't: outcomes that may vary, the longest allowed answer, state leaking from one call to the
 * next, and calls from a second thread. The calls share one engine on the test thread, so a limit
 * that left something behind would show up in later cases.
 */
#include "tivra/tivra.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "case_names.h"

namespace kalmora {
namespace {

// Each limit has its own message, and the tests compare the whole text, so they also tell which
// limit ended a script. The two recursion limits are distinct: the first counts nested calls,
// while the second can be reached earlier by calls that pass many arguments.
constexpr char kCalls[] = "Tivra: RuntimeLimit: exceeded maximum number of recursive calls";
constexpr char kStack[] = "Tivra: RuntimeLimit: exceeded maximum call stack length";
constexpr char kTime[] = "Tivra: RuntimeLimit: exceeded maximum evaluation time";
constexpr char kMemory[] = "Tivra: RuntimeLimit: out of memory";
constexpr char kTooLong[] = "Tivra: RuntimeLimit: exceeded maximum answer length of 1048576 bytes";

// For TivraAnswer the expected text is the displayed value; for TivraRejection and TivraLimit it
// is the error.
struct Case {
  const char* code;
  const char* expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.code; }

// Folds both outcomes into one string, so a script that is unexpectedly rejected fails the
// comparison with its reason in the message. rejection() does the same the other way round.
std::string answer(const std::string& code) {
  auto result = tivra_execute(code);
  return result ? result.value() : "rejected with " + result.error();
}

std::string rejection(const std::string& code) {
  auto result = tivra_execute(code);
  return result ? "answered " + result.value() : result.error();
}

// Run after a stopped script, this shows that neither the stop request nor a used-up limit carries
// over into the next call.
void expect_still_working() { EXPECT_EQ(answer("2 + 2"), "4"); }

class TivraAnswer : public testing::TestWithParam<Case> {};

TEST_P(TivraAnswer, DisplaysCompletionValue) {
  EXPECT_EQ(answer(GetParam().code), GetParam().expected) << GetParam().code;
}

// The answer is the script's completion value, so a declaration such as "var v = 1" gives
// undefined while "x = 5" gives 5. Scripts are not strict by default, which is why that assignment
// to an undeclared name works. Negative zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Primitives, TivraAnswer,
    testing::Values(Case{"2 + 2", "4"}, Case{"\"word\"", "\"word\""}, Case{"", "undefined"},
                    Case{"function f() {}", "undefined"}, Case{"var v = 1", "undefined"},
                    Case{"null", "null"}, Case{"1 < 2", "true"}, Case{"-0", "-0"},
                    Case{"1 / 0", "Infinity"}, Case{"-1 / 0", "-Infinity"}, Case{"0 / 0", "NaN"},
                    Case{"0.1 + 0.2", "0.30000000000000004"}, Case{"1e21", "1e+21"},
                    Case{"1e-7", "1e-7"}, Case{"2 ** 53", "9007199254740992"},
                    Case{"123456789012345678901234567890n", "123456789012345678901234567890n"},
                    Case{"-5n", "-5n"}, Case{"Symbol('d')", "Symbol(d)"},
                    Case{"Symbol()", "Symbol()"}, Case{"x = 5", "5"}),
    NumberedBy<&Case::code>{});

// Strings are shown in double quotes, but quotes, line breaks and backslashes inside them are left
// unescaped. Only a surrogate without its partner is written as an escape, since it has no valid
// UTF-8 form; a proper pair becomes one character.
INSTANTIATE_TEST_SUITE_P(
    Strings, TivraAnswer,
    testing::Values(Case{"'a\\u00e9\\u{1F600}'", "\"a\u00e9\U0001F600\""},
                    Case{"'\\ud800x\\udc00'", "\"\\uD800x\\uDC00\""},
                    Case{"'\\udbff'", "\"\\uDBFF\""},
                    Case{"'say \"hi\"\\n\\\\'", "\"say \"hi\"\n\\\""},
                    // No host objects, and the call counter stays out of reach.
                    Case{"[typeof window, typeof console, typeof setTimeout, "
                         "typeof Debugger, typeof debuggee]",
                         "[ \"undefined\", \"undefined\", \"undefined\", "
                         "\"undefined\", \"undefined\" ]"},
                    // Only the standard built-ins: none of the interpreter's own extras.
                    Case{"[typeof InternalError, typeof WebAssembly, 'WebAssembly' in globalThis,"
                         "Object.getOwnPropertyNames(globalThis).filter("
                         "n => n == 'InternalError' || n == 'WebAssembly').length]",
                         "[ \"undefined\", \"undefined\", false, 0 ]"},
                    Case{"[typeof Map, typeof Intl, typeof AggregateError, typeof globalThis.JSON,"
                         "Object.getOwnPropertyNames(globalThis).includes('Reflect')]",
                         "[ \"function\", \"object\", \"function\", \"object\", true ]"}),
    NumberedBy<&Case::code>{});

// Only the outermost collection lists its entries. Nested arrays, maps and sets shrink to a name
// and a size, which also ends self-reference: an array that contains itself prints as Array(2)
// inside. Plain objects and promises are still written out within an array. A hole shows as
// <empty>, distinct from undefined.
INSTANTIATE_TEST_SUITE_P(
    Collections, TivraAnswer,
    testing::Values(Case{"[1, 'a', [2, 3], , null]", "[ 1, \"a\", Array(2), <empty>, null ]"},
                    Case{"[]", "[]"}, Case{"[,]", "[ <empty> ]"},
                    Case{"var a = [1]; a.push(a); a", "[ 1, Array(2) ]"},
                    Case{"[{a: 1}]", "[ {\n    a: 1\n} ]"},
                    Case{"[new Map([[1, 2]]), new Set(), Promise.resolve(-0)]",
                         "[ Map(1), Set(0), Promise { -0 } ]"},
                    Case{"new Map([[1, 'a'], ['k', new Map([[2, 3]])], [{}, [1]]])",
                         "Map { 1 \u2192 \"a\", \"k\" \u2192 Map(1), {} \u2192 Array(1) }"},
                    Case{"new Map()", "Map(0)"},
                    Case{"new Set([1, [2], new Set([3])])", "Set { 1, Array(1), Set(1) }"},
                    Case{"new Set()", "Set(0)"},
                    // Printing reads the entries itself, not through methods a script can replace.
                    Case{"Map.prototype.forEach = Map.prototype.entries = null;"
                         "Map.prototype[Symbol.iterator] = null; new Map([[1, 2]])",
                         "Map { 1 \u2192 2 }"}),
    NumberedBy<&Case::code>{});

// Integer keys come first in ascending order, then other strings in creation order, then symbols;
// non-enumerable properties are shown too. Accessors are named without being called, so the
// throwing getter g does no harm. [Cycle] marks only an object that is still being printed, so one
// shared by two properties is written out twice. An error is shown from its name and message, and
// <error> replaces it when reading them throws.
INSTANTIATE_TEST_SUITE_P(
    Objects, TivraAnswer,
    testing::Values(
        Case{"({})", "{}"}, Case{"Object.create(null)", "{}"},
        Case{"({a: 1, b: {c: [1, 2], d: 'x'}})",
             "{\n    a: 1,\n    b: {\n        c: Array(2),\n        d: \"x\"\n    }\n}"},
        Case{"({get g() { throw 1 }, set s(v) {}, get gs() { return 1 }, set gs(v) {}})",
             "{\n    g: Getter,\n    s: Setter,\n    gs: Getter & Setter\n}"},
        Case{"var o = {}; o.self = o; o", "{\n    self: [Cycle]\n}"},
        Case{"var o = {}; var shared = {}; o.a = shared; o.b = shared; o",
             "{\n    a: {},\n    b: {}\n}"},
        Case{"({[Symbol('k')]: 1, b: 2, 2: 'two', 1: 'one'})",
             "{\n    1: \"one\",\n    2: \"two\",\n    b: 2,\n    Symbol(k): 1\n}"},
        Case{"Object.defineProperty({}, 'hidden', {value: 1})", "{\n    hidden: 1\n}"},
        Case{"(function () {}).prototype",
             "{\n    constructor: {\n        prototype: [Cycle],\n"
             "        length: 0,\n        name: \"\"\n    }\n}"},
        Case{"new Number(-0)", "Number { -0 }"}, Case{"new String('s')", "String { \"s\" }"},
        Case{"new Boolean(false)", "Boolean { false }"}, Case{"new Error('boom')", "Error: boom"},
        Case{"new RangeError('r')", "RangeError: r"},
        Case{"var e = new Error('x'); e.name = 'Custom'; e", "Custom: x"},
        Case{"var e = new Error('x');"
             "Object.defineProperty(e, 'message', {get() { throw 1 }}); e",
             "<error>"}),
    NumberedBy<&Case::code>{});

// The answer reflects the moment the script ends, before any promise reaction has run. So a then()
// on a resolved promise is still pending, the property "late" is missing, and "ran" reads false.
// An async function without an await has settled by then and shows its value.
INSTANTIATE_TEST_SUITE_P(
    Promises, TivraAnswer,
    testing::Values(
        Case{"Promise.resolve(1)", "Promise { 1 }"},
        Case{"Promise.reject(new Error('no'))", "Promise { <rejected> Error: no }"},
        Case{"new Promise(() => {})", "Promise { <pending> }"},
        Case{"Promise.resolve(1).then(x => x)", "Promise { <pending> }"},
        Case{"(async () => { await 1; return 2 })()", "Promise { <pending> }"},
        Case{"(async () => 2)()", "Promise { 2 }"},
        Case{"var p = Promise.resolve({}); p.then(v => { v.late = 1 }); p", "Promise { {} }"},
        Case{"var ran = false; Promise.resolve().then(() => { ran = true }); ran", "false"}),
    NumberedBy<&Case::code>{});

// The limits count exactly: 512 nested calls pass, the 513th is refused.
INSTANTIATE_TEST_SUITE_P(
    WithinLimits, TivraAnswer,
    testing::Values(Case{"var d = 0; function g() { if (++d < 512) g(); } g(); d", "512"},
                    Case{"function f(n) { return n ? f(n - 1) : 0 } f(511)", "0"},
                    Case{"function* g() { while (true) yield 1 } var it = g();"
                         "for (var i = 0; i < 2000; i++) it.next(); i",
                         "2000"},
                    Case{"for (var i = 0; i < 2000; i++) try { (() => { throw 1 })() } catch (e) {}"
                         "i",
                         "2000"}),
    NumberedBy<&Case::code>{});

// A suite apart from TivraAnswer, because the same Case fields are compared with the error instead
// of the value.
class TivraRejection : public testing::TestWithParam<Case> {};

TEST_P(TivraRejection, RejectsWithErrorDisplay) {
  EXPECT_EQ(rejection(GetParam().code), GetParam().expected) << GetParam().code;
}

// A thrown value is displayed by the same rules as an answer, with "Tivra: " in front, so a thrown
// object spreads over several lines. The Proxy case returns normally; its trap throws only when
// the result's keys are read for printing, and that error rejects the call too.
INSTANTIATE_TEST_SUITE_P(
    Errors, TivraRejection,
    testing::Values(
        Case{"console.log(1)", "Tivra: ReferenceError: console is not defined"},
        Case{"throw 'str'", "Tivra: \"str\""}, Case{"throw new Error('m')", "Tivra: Error: m"},
        Case{"throw {a: [1]}", "Tivra: {\n    a: Array(1)\n}"}, Case{"throw [1]", "Tivra: [ 1 ]"},
        Case{"null.x", "Tivra: TypeError: null has no properties"},
        Case{"1 +", "Tivra: SyntaxError: expected expression, got end of script"},
        Case{"let a = 1; let a = 2;", "Tivra: SyntaxError: redeclaration of let a"},
        Case{"'use strict'; undeclared = 1",
             "Tivra: ReferenceError: assignment to undeclared variable undeclared"},
        // Only the interpreter's own exhaustion is a limit, not the same text thrown.
        Case{"throw 'out of memory'", "Tivra: \"out of memory\""},
        Case{"new Proxy({}, {ownKeys() { throw new Error('trap') }})", "Tivra: Error: trap"}),
    NumberedBy<&Case::code>{});

// Each limit ends the evaluation uncatchably, and the next call works again.
class TivraLimit : public testing::TestWithParam<Case> {};

TEST_P(TivraLimit, StopsTheEvaluationAndRecovers) {
  EXPECT_EQ(rejection(GetParam().code), GetParam().expected) << GetParam().code;
  expect_still_working();
}

// The catch and finally cases show that a script cannot swallow a limit and go on. With "++d <
// 513" the function calls itself until call 513, one more than allowed. A getter counts as a call
// as well. Three arguments per call, or 2000 through apply, exhaust the stack before 512 calls are
// reached.
INSTANTIATE_TEST_SUITE_P(
    Limits, TivraLimit,
    testing::Values(Case{"(function f() { f(); })()", kCalls},
                    Case{"var d = 0; function g() { if (++d < 513) g(); } g(); d", kCalls},
                    Case{"(function f() { try { f(); } catch (e) {} })()", kCalls},
                    Case{"var o = { get x() { return this.x } }; o.x", kCalls},
                    Case{"(function f(a, b, c) { f(a, b, c); })(1, 2, 3)", kStack},
                    Case{"function f() { f.apply(null, new Array(2000)) } f()", kStack},
                    Case{"while (true) {}", kTime},
                    Case{"try { for (;;) {} } catch (e) {} finally { 'escaped' }", kTime},
                    Case{"'x'.repeat(2 ** 29).split('')", kMemory}),
    NumberedBy<&Case::code>{});

TEST(TivraLimit, GrowingTheProcessIsStopped) {
  const std::string error = rejection(
      "var a = []; for (var i = 0;; i++) {"
      "  var s = 'x'.repeat(2 ** 27) + i; s.indexOf('z'); a.push(s); }");
  EXPECT_TRUE(error == kMemory || error == kTime) << error;
  expect_still_working();
}

// Some built-ins never look for the stop request; a result they finish past
// the bound is refused all the same.
TEST(TivraLimit, ResultFinishedPastTheBoundIsRefused) {
  // The length is a number of a few digits, so the answer limit cannot be what refuses this call.
  EXPECT_EQ(rejection("(7n ** 300000n).toString().length"), kTime);
  expect_still_working();
}

TEST(TivraLimit, HugeResultIsStoppedWhilePrinting) {
  // The last possible array index is set, which leaves 2 ** 32 - 2 holes before it. Printing has
  // to stop as soon as the text is too long, instead of building it whole and measuring it
  // afterwards.
  EXPECT_EQ(rejection("var a = []; a[2 ** 32 - 2] = 1; a"), kTooLong);
  expect_still_working();
}

TEST(TivraLimit, DeeplyNestedResultIsRejectedNotCrashed) {
  const std::string error = rejection("var o = {}; for (var i = 0; i < 100000; i++) o = {o}; o");
  // Each level is indented four spaces more than the one around it, so the text grows with the
  // square of the depth. Whether the length, the time or the engine's own recursion guard gives
  // out first is left open; a crash is not.
  EXPECT_TRUE(error == kTime || error == kTooLong ||
              error == "Tivra: InternalError: too much recursion")
      << error;
  expect_still_working();
}

// The answer is at most 1 MiB of text, quotes included; a longer one, of a
// result or of a thrown value, is refused with a limit of its own.
INSTANTIATE_TEST_SUITE_P(
    AnswerLength, TivraLimit,
    testing::Values(Case{"'x'.repeat(2 ** 20 - 1)", kTooLong},
                    Case{"throw 'x'.repeat(2 ** 21)", kTooLong},
                    Case{"var o = {}; for (var i = 0; i < 5000; i++) o = {o}; o", kTooLong},
                    Case{"new Array(400000).fill(1)", kTooLong}),
    NumberedBy<&Case::code>{});

TEST(TivraLimit, AnswerOfExactlyTheLongestLengthIsGiven) {
  // The two quotes count: 2 ** 20 - 2 characters plus 2 make exactly 1048576 bytes. One character
  // more is refused in the table above.
  EXPECT_EQ(answer("'x'.repeat(2 ** 20 - 2)").size(), std::size_t{1} << 20);
}

TEST(TivraIsolation, NothingSurvivesBetweenCalls) {
  // Leaves a variable, a property of the global object and a changed built-in prototype behind,
  // three separate ways in which state could reach the next call.
  EXPECT_EQ(answer("var kept = 1; globalThis.g = 2; Array.prototype.extra = 3; kept"), "1");
  EXPECT_EQ(rejection("kept"), "Tivra: ReferenceError: kept is not defined");
  EXPECT_EQ(answer("typeof g + typeof [].extra"), "\"undefinedundefined\"");
}

// Garbage of earlier calls is collected only now and then; every call still
// starts from a fresh global, whether a collection came before it or not, and
// whether the clearing up was done ahead or by the call itself.
TEST(TivraIsolation, EveryCallOfALongRunStartsAfresh) {
  for (int i = 0; i < 100; ++i) {
    // Tidying before every third call mixes calls that start after a clean-up with calls that must
    // do without one.
    if (i % 3 == 0) tivra_tidy();
    // The operands run from left to right, so the script first looks for leftovers and only then
    // plants its own for the next round. The assignment yields 1, which is the last character of
    // the expected text.
    ASSERT_EQ(answer("typeof kept + typeof Object.prototype.extra +"
                     "(globalThis.kept = Object.prototype.extra = 1)"),
              "\"undefinedundefined1\"")
        << "call " << i;
  }
}

TEST(TivraIsolation, StoppedEvaluationLeavesNoStateBehind) {
  EXPECT_EQ(rejection("var leftover = 1; while (true) {}"), kTime);
  EXPECT_EQ(answer("typeof leftover"), "\"undefined\"");
  // The recursion counters start again from zero.
  EXPECT_EQ(rejection("(function f() { f(); })()"), kCalls);
  EXPECT_EQ(answer("var d = 0; function g() { if (++d < 512) g(); } g(); d"), "512");
  // Stopped with 500 calls still open: the next call counts from zero again.
  EXPECT_EQ(rejection("function f(n) { if (n) f(n - 1); else for (;;) {} } f(500)"), kTime);
  // If the open calls of the stopped script were still counted, only about a dozen of the 512
  // would be left and this would fail with the call limit.
  EXPECT_EQ(answer("var d = 0; function g() { if (++d < 512) g(); } g(); d"), "512");
  EXPECT_EQ(rejection("(function f(a, b, c) { f(a, b, c); })(1, 2, 3)"), kStack);
  // The stack counter needs its own check with calls of the same three-argument shape: h(254)
  // nests 255 of them, which fits only if the counter was reset.
  EXPECT_EQ(answer("function h(a, b, c) { return a ? h(a - 1, b, c) : 0 } h(254, 0, 0)"), "0");
}

TEST(TivraThreadDeathTest, CallFromAnotherThreadEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs this test again in a new process, so the first call has to stand
  // inside the block: there it ties the engine to the calling thread before the second thread
  // tries. The expected message matters, because other failures could end the process as well.
  EXPECT_DEATH(
      {
        (void)tivra_execute("1");
        std::thread other([] { (void)tivra_execute("1"); });
        other.join();
      },
      "off the thread");
}

}  // namespace
}  // namespace kalmora
