/*
 * Answers page calls about windows, monitors and the theme from one table of command rows, each
 * pairing a name with its grant and a handler. handle() finds the row, checks the `label`
 * argument, builds a Window for the caller and passes it with the arguments to the handler. The
 * handler's JSON or error then goes to answer(). Handlers without arguments mostly come from
 * change(), query() and constant(); those that read arguments check them before touching the
 * window.
 */
#include "groups/window_group.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "app/app.h"
#include "base/gobject_ptr.h"
#include "groups/command_args.h"
#include "groups/monitors.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// Holds references, two of them to locals of handle(), so a handler must not keep it or use it
// after returning.
struct WindowCall {
  const AppHandle& app;
  const Window& window;
  const CommandArgs& args;
};

using Handler = std::function<Result<json>(const WindowCall&)>;

json to_json(const PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(const PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
template <class T>
json to_json(const T& value) {
  return json(value);
}

// Passes an error on unchanged and turns a value into JSON; a position or size takes its own
// overload above, other types the template.
template <class T>
Result<json> lift(const Result<T>& r) {
  if (!r) return Error{r.error()};
  return to_json(r.value());
}

// A change answers null once it is handed on.
template <class F>
Handler change(F f) {
  return [f](const WindowCall& c) -> Result<json> {
    f(c.window);
    return json();
  };
}

// `f` must return a Result, so a window query that fails reaches the page as an error and not as a
// made-up value.
template <class F>
Handler query(F f) {
  return [f](const WindowCall& c) { return lift(f(c.window)); };
}

Handler constant(json value) {
  return [value](const WindowCall&) -> Result<json> { return value; };
}

std::string current_theme() {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &name, nullptr);
  // g_object_get hands back a copy of the string, which `owned` frees on return; `name` stays
  // readable until then.
  GCharPtr owned(name);
  std::string theme = name ? name : "";
  // Lower case lets the search below ignore case: "Adwaita-dark" gives "dark", while "Adwaita"
  // gives "light" unless the dark preference is set. The lambda takes an unsigned char because
  // std::tolower is undefined for most negative values.
  std::transform(theme.begin(), theme.end(), theme.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return prefer_dark || theme.find("dark") != std::string::npos ? "dark" : "light";
}

// {type: "Logical" | "Physical", width, height}, in logical pixels.
Result<LogicalSize> requested_size(const WindowCall& c) {
  auto value = c.args.value("value");
  if (!value) return Error{value.error()};
  const json& v = value.value();
  // Null is reported as a missing key, apart from a value of the wrong shape.
  if (v.is_null()) return Error{c.args.error("value", "missing required key value")};
  const char* expected =
      "invalid type: expected {type: \"Logical\" | \"Physical\", width: number, height: number}";
  // contains() has to come before each lookup, since operator[] on a const json must not be given
  // an absent key, and the type tests keep the get() calls below from throwing.
  if (!v.is_object() || !v.contains("type") || !v["type"].is_string() || !v.contains("width") ||
      !v["width"].is_number() || !v.contains("height") || !v["height"].is_number())
    return Error{c.args.error("value", expected)};
  std::string type = v["type"].get<std::string>();
  LogicalSize size{v["width"].get<double>(), v["height"].get<double>()};
  if (type == "Logical") return size;
  if (type != "Physical") return Error{c.args.error("value", expected)};
  // Physical pixels are divided by the window's scale: 1600 by 1200 at scale 2 becomes 800 by 600.
  // Logical sizes have returned by now and need no scale query.
  auto scale = c.window.scale_factor();
  if (!scale) return Error{scale.error()};
  return LogicalSize{size.width / scale.value(), size.height / scale.value()};
}

// One table serves both commands() and handle(), so a row added here is declared and answered
// together. It is built once and shared by all calls.
const CommandRows<Handler>& command_rows() {
  static const CommandRows<Handler> table = {
      // Mobile notions: a desktop window has neither.
      {"activity_name", Grant::yes, constant(json())},
      {"scene_identifier", Grant::yes, constant(json())},

      {"available_monitors", Grant::yes,
       [](const WindowCall&) -> Result<json> { return available_monitors(); }},
      {"current_monitor", Grant::yes,
       [](const WindowCall& c) { return current_monitor(c.window.label()); }},
      {"primary_monitor", Grant::yes,
       [](const WindowCall&) -> Result<json> { return primary_monitor(); }},
      {"monitor_from_point", Grant::yes,
       [](const WindowCall& c) -> Result<json> {
         auto x = c.args.number("x");
         if (!x) return Error{x.error()};
         auto y = c.args.number("y");
         if (!y) return Error{y.error()};
         return monitor_from_point(x.value(), y.value());
       }},
      {"cursor_position", Grant::yes,
       [](const WindowCall& c) { return lift(cursor_position(c.window.label())); }},
      {"get_all_windows", Grant::yes,
       [](const WindowCall& c) -> Result<json> { return json(c.app.window_labels()); }},

      {"inner_position", Grant::yes, query([](const Window& w) { return w.inner_position(); })},
      {"outer_position", Grant::yes, query([](const Window& w) { return w.outer_position(); })},
      {"inner_size", Grant::yes, query([](const Window& w) { return w.inner_size(); })},
      {"outer_size", Grant::yes, query([](const Window& w) { return w.outer_size(); })},
      {"scale_factor", Grant::yes, query([](const Window& w) { return w.scale_factor(); })},
      {"title", Grant::yes, query([](const Window& w) { return w.title(); })},
      {"theme", Grant::yes,
       [](const WindowCall&) -> Result<json> { return json(current_theme()); }},

      {"is_always_on_top", Grant::yes, query([](const Window& w) { return w.is_always_on_top(); })},
      {"is_closable", Grant::yes, query([](const Window& w) { return w.is_closable(); })},
      {"is_decorated", Grant::yes, query([](const Window& w) { return w.is_decorated(); })},
      {"is_enabled", Grant::yes, query([](const Window& w) { return w.is_enabled(); })},
      {"is_focused", Grant::yes, query([](const Window& w) { return w.is_focused(); })},
      {"is_fullscreen", Grant::yes, query([](const Window& w) { return w.is_fullscreen(); })},
      // GTK offers maximising exactly when a window is resizable.
      {"is_maximizable", Grant::yes, query([](const Window& w) { return w.is_resizable(); })},
      {"is_maximized", Grant::yes, query([](const Window& w) { return w.is_maximized(); })},
      // GTK has no way to withhold minimising from a window.
      {"is_minimizable", Grant::yes, constant(true)},
      {"is_minimized", Grant::yes, query([](const Window& w) { return w.is_minimized(); })},
      {"is_resizable", Grant::yes, query([](const Window& w) { return w.is_resizable(); })},
      {"is_visible", Grant::yes, query([](const Window& w) { return w.is_visible(); })},

      {"center", Grant::yes, change([](const Window& w) { w.center(); })},
      {"close", Grant::yes, change([](const Window& w) { w.close(); })},
      {"hide", Grant::yes, change([](const Window& w) { w.hide(); })},
      {"show", Grant::yes, change([](const Window& w) { w.show(); })},
      {"maximize", Grant::yes, change([](const Window& w) { w.maximize(); })},
      {"minimize", Grant::yes, change([](const Window& w) { w.minimize(); })},
      {"unmaximize", Grant::yes, change([](const Window& w) { w.unmaximize(); })},
      {"toggle_maximize", Grant::yes, change([](const Window& w) { w.toggle_maximize(); })},
      {"internal_toggle_maximize", Grant::yes,
       change([](const Window& w) { w.toggle_maximize(); })},
      {"set_focus", Grant::yes, change([](const Window& w) { w.focus(); })},
      {"start_dragging", Grant::yes, change([](const Window& w) { w.start_dragging(); })},
      {"set_fullscreen", Grant::yes,
       [](const WindowCall& c) -> Result<json> {
         // `!on` means the argument could not be read. A given false passes this test and turns
         // fullscreen off.
         auto on = c.args.boolean("value");
         if (!on) return Error{on.error()};
         c.window.set_fullscreen(on.value());
         return json();
       }},
      {"set_title", Grant::yes,
       [](const WindowCall& c) -> Result<json> {
         auto title = c.args.string("value");
         if (!title) return Error{title.error()};
         c.window.set_title(title.value());
         return json();
       }},
      {"set_size", Grant::yes,
       [](const WindowCall& c) -> Result<json> {
         auto size = requested_size(c);
         if (!size) return Error{size.error()};
         c.window.set_size(size.value());
         return json();
       }},
  };
  return table;
}

// The `label` argument, when given, must name the caller's own window.
Status own_window_only(const CommandArgs& args, const std::string& own) {
  // Two layers are tested: the Result fails when the argument cannot be read, and the optional
  // inside it is empty when no label was given, which passes. With caller "main", command "hide"
  // and label "settings" the text is: plugin:window|hide acts only on the calling page's own
  // window "main", not on "settings".
  auto label = args.optional_string("label");
  if (!label) return Error{label.error()};
  if (label.value() && *label.value() != own)
    return Error{"plugin:window|" + args.command() +
                 " acts only on the calling page's own window \"" + own + "\", not on \"" +
                 *label.value() + "\""};
  return ok_status();
}

}  // namespace

std::vector<PageCommand> WindowGroup::commands() const { return command_rows().declared(); }

bool WindowGroup::handle(const AppHandle& app, const std::string& command, Invocation& inv) {
  // An unknown command returns false without an answer, before its arguments are looked at.
  const Handler* handler = command_rows().find(command);
  if (!handler) return false;
  CommandArgs args(inv.payload, command);
  // Runs before the handler, so a refused call changes nothing. It covers every command here, even
  // those that ask about monitors or the theme.
  if (Status own = own_window_only(args, inv.caller.window_label); !own) {
    inv.responder.reject_text(own.error());
    return true;
  }
  // The label comes from the caller's record, never from the arguments.
  Window window(inv.caller.window_label);
  answer(inv, (*handler)(WindowCall{app, window, args}));
  return true;
}

}  // namespace kalmora::shell
