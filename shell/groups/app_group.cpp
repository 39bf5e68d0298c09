/*
 * Answers page commands that ask about the application and its WebKit library. One table ties each
 * command name to its grant and its handler: commands() declares the rows and handle() looks one
 * up, runs it and answers the call. A command added to the table is therefore both declared and
 * handled.
 */
#include "groups/app_group.h"

#include <webkit2/webkit2.h>

#include <functional>

#include "app/app.h"
#include "groups/command_args.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;
using Handler = std::function<Result<json>(const AppHandle&, const CommandArgs&)>;

// Asks the library in use at run time, not the headers the program was built with.
std::string webkit_version() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// The desktop raises no application events, so a listener is checked and
// accepted but never called.
Result<json> listener_call(const CommandArgs& args) {
  // The event is checked first, so when both arguments are bad the error is the one about the
  // event. Success gives JSON null.
  auto event = args.string("event");
  if (!event) return Error{event.error()};
  auto handler = args.integer("handler");
  if (!handler) return Error{handler.error()};
  return json();
}

const CommandRows<Handler>& command_rows() {
  // Built on the first call and kept until exit, so the handler pointers that handle() takes from
  // it stay valid.
  static const CommandRows<Handler> table = {
      {"version", Grant::yes,
       [](const AppHandle& app, const CommandArgs&) -> Result<json> {
         return json(app.context().package_info.version.to_string());
       }},
      {"name", Grant::yes,
       [](const AppHandle& app, const CommandArgs&) -> Result<json> {
         return json(app.context().package_info.name);
       }},
      {"identifier", Grant::yes,
       [](const AppHandle& app, const CommandArgs&) -> Result<json> {
         return json(app.context().config.identifier);
       }},
      {"runtime_version", Grant::yes,
       [](const AppHandle&, const CommandArgs&) -> Result<json> { return json(webkit_version()); }},
      // The program runs as built, not from an installer bundle.
      {"bundle_type", Grant::yes,
       [](const AppHandle&, const CommandArgs&) -> Result<json> { return json(); }},
      {"supports_multiple_windows", Grant::yes,
       [](const AppHandle&, const CommandArgs&) -> Result<json> { return json(true); }},
      {"register_listener", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) { return listener_call(args); }},
      {"remove_listener", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) { return listener_call(args); }},
  };
  return table;
}

}  // namespace

std::vector<PageCommand> AppGroup::commands() const { return command_rows().declared(); }

bool AppGroup::handle(const AppHandle& app, const std::string& command, Invocation& inv) {
  const Handler* handler = command_rows().find(command);
  // An unknown command leaves `inv` untouched and unanswered; true means that an answer was given.
  if (!handler) return false;
  // The CommandArgs object lives only until this statement ends, so a handler must not keep a
  // reference to it.
  answer(inv, (*handler)(app, CommandArgs(inv.payload, command)));
  return true;
}

}  // namespace kalmora::shell
