/*
 * Carries page calls from the relay to command handlers and the answers back. attach_bridge
 * connects a content manager's message signal to a handler that checks type and size, parses the
 * text into an Invocation, gives it a responder and passes it to dispatch_call. That asks the
 * authority first, then routes to a plugin or to the core's own handler. Answers return through
 * the responder, which posts them to the main thread.
 */
#include "shell/bridge.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "shell/app_core.h"
#include "shell/authority.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/relay_json.h"
#include "shell/scheme.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// User data of one signal connection, deleted with it. `core` is borrowed and must outlive the
// connection.
struct BridgeLabels {
  AppCore* core;
  std::string webview;
  std::string window;
};

std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

// Answers travel back to the relay as one JSON text {"ok":..,"value":..}.
Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The answer may come after the signal handler has returned, so the reply needs its own
  // reference; deliver drops it once the value is returned, and so must not run twice.
  webkit_script_message_reply_ref(reply);
  auto owned_context = GObjectPtr<JSCContext>::retain(context);
  auto deliver = [reply, owned_context](bool ok, std::string text) {
    // `text` is spliced in unquoted and must already be JSON: true with [1] gives
    // {"ok":true,"value":[1]}.
    std::string envelope =
        std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"value\":" + text + "}";
    auto value =
        GObjectPtr<JSCValue>::adopt(jsc_value_new_string(owned_context.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
    webkit_script_message_reply_unref(reply);
  };
  return Responder([deliver](bool ok, std::string text) mutable {
    // Posting moves the WebKit and JavaScriptCore calls to the main thread, whichever thread
    // answers.
    main_thread::post([deliver, ok, text = std::move(text)]() mutable { deliver(ok, text); });
  });
}

// Turns the relay's message into an invocation; nothing when malformed. A
// lone surrogate reaches the program's own commands, which refuse the one
// argument holding it; the shell's plugins are not given one.
std::optional<Invocation> read_call(const std::string& text, const BridgeLabels& labels) {
  auto parsed = parse_relay_json(text);
  if (!parsed) return std::nullopt;
  json& msg = *parsed;
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) return std::nullopt;
  if (msg["cmd"].get_ref<const std::string&>().starts_with("plugin:") &&
      !holds_only_valid_text(msg)) {
    return std::nullopt;
  }
  Invocation inv;
  inv.command = msg["cmd"].get<std::string>();
  // A missing or non-string origin becomes "null", which the authority counts as remote.
  inv.caller = {labels.webview, labels.window,
                msg.contains("origin") && msg["origin"].is_string()
                    ? msg["origin"].get<std::string>()
                    : "null"};
  inv.caller.document =
      msg.contains("doc") && msg["doc"].is_string() ? msg["doc"].get<std::string>() : "";
  // A `bytes` array takes precedence over `args`. Elements that are not unsigned integers become
  // 0, so later bytes keep their positions: [7,-1,"x"] gives 7, 0, 0.
  if (msg.contains("bytes") && msg["bytes"].is_array()) {
    RawBytes bytes;
    for (auto& b : msg["bytes"])
      bytes.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
    inv.payload = std::move(bytes);
  } else {
    inv.payload = msg.contains("args") ? msg["args"] : json::object();
  }
  return inv;
}

// The relay refuses larger messages before posting them; this catches any
// that come another way, before the text is parsed.
bool oversized(const char* text) { return std::strlen(text) > kMaxMessageBytes; }

gboolean on_ucm_script_message_with_reply(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* labels = static_cast<BridgeLabels*>(data);
  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  // Made before the checks so that each refusal below can be answered through it.
  Responder responder = reply_responder(reply, jsc_value_get_context(message));
  if (text && oversized(text.get())) {
    responder.reject_text(kMessageTooLarge);
    // TRUE tells WebKit that the reply is handled here, even though the answer is delivered later.
    return TRUE;
  }
  auto inv = text ? read_call(text.get(), *labels) : std::nullopt;
  if (!inv) {
    responder.reject_text("malformed IPC request");
    return TRUE;
  }
  inv->responder = responder;
  dispatch_call(*labels->core, std::move(*inv));
  return TRUE;
}

}  // namespace

std::string bridge_facts_script() {
  json facts = {{"appOrigin", std::string(kAppScheme) + "://" + std::string(kAppHost)},
                {"maxMessageBytes", kMaxMessageBytes},
                {"tooLargeText", kMessageTooLarge}};
  // defineProperty makes the property non-writable and non-configurable by default, so page
  // scripts cannot replace it.
  return "Object.defineProperty(window,'__KALMORA_BRIDGE__',{value:Object.freeze(" + facts.dump() +
         ")});";
}

void dispatch_call(AppCore& core, Invocation inv) {
  const AppOrigin app{std::string(kAppScheme), std::string(kAppHost)};
  // Copies of the responder and name stay usable for a refusal after `inv` has been moved into a
  // handler.
  Responder responder = inv.responder;
  const std::string command = inv.command;
  if (core.context.authority) {
    if (auto refused = core.context.authority->check(
            command, inv.caller.webview_label, inv.caller.window_label, inv.caller.origin, app)) {
      responder.reject_text(*refused);
      return;
    }
  } else {
    // With no authority set, every command is refused.
    responder.reject_text(refusal(command));
    return;
  }

  if (command.rfind("plugin:", 0) == 0) {
    // "plugin:window|minimize" has its bar at 13, so the group is the 6 characters from 7,
    // "window", and the name "minimize". Without a bar the whole rest is the group and the name is
    // empty.
    auto bar = command.find('|');
    std::string group = command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    std::string name = bar == std::string::npos ? "" : command.substr(bar + 1);
    Plugin* plugin = core.plugin_for(group);
    // A plugin returning false must not have answered the call, because the rejection is sent
    // here.
    if (!plugin || !plugin->handle(core.handle(), name, inv))
      responder.reject_text(not_found(command));
    return;
  }
  if (!core.handler || !core.handler(core.handle(), std::move(inv)))
    responder.reject_text(not_found(command));
}

void attach_bridge(AppCore& core, WebKitUserContentManager* ucm, const std::string& webview_label,
                   const std::string& window_label) {
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kBridgeHandler,
                                                                         kBridgeWorld);
  auto* labels = new BridgeLabels{&core, webview_label, window_label};
  // The signal detail limits the callback to messages for kBridgeHandler; the closure notify frees
  // `labels` on disconnect.
  g_signal_connect_data(
      ucm, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
      G_CALLBACK(on_ucm_script_message_with_reply), labels,
      [](gpointer p, GClosure*) { delete static_cast<BridgeLabels*>(p); }, GConnectFlags(0));
}

}  // namespace kalmora::shell
