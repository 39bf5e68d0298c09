/*
 * Keeps the list of page listeners and delivers emitted events by running a script in the web view
 * of each matching one. `handle` finds the calling window's view and passes it to the handler from
 * the table; `listen` adds an entry to `listeners_`, `unlisten` removes one and `emit` walks them
 * all. `watch` ties the entries to the life of their view: a committed load or a destroy signal
 * makes `forget` drop them, so the raw view pointers do not outlive their widgets.
 */
#include "groups/event_group.h"

#include <algorithm>

#include "base/json_text.h"
#include "bridge/bridge.h"
#include "groups/command_args.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// Run in the bridge world: the relay of the registering document turns it
// into the document event that core.js turns into a call of the callback;
// any other document's relay drops it.
std::string callback_script(const std::string& document, std::int64_t callback,
                            const json& payload) {
  // The detail is encoded twice, here into JSON text and below into a quoted script literal, so
  // the relay receives one string such as {"callback":7,"payload":null} and quotes in the payload
  // cannot end the literal early.
  std::string detail = ascii_json_text(json{{"callback", callback}, {"payload", payload}});
  // The `&&` makes the script do nothing in a view where the relay is not defined.
  return "window.__kalmoraDeliverCallback&&window.__kalmoraDeliverCallback(" +
         ascii_json_text(document) + "," + ascii_json_text(detail) + ");";
}

void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), kBridgeWorld,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

const CommandRows<EventGroup::Handler>& EventGroup::command_rows() {
  static const CommandRows<Handler> table = {
      {"listen", Grant::yes,
       [](EventGroup& g, const Call& c) { return g.listen(c.args, c.view, c.document); }},
      {"unlisten", Grant::yes,
       [](EventGroup& g, const Call& c) { return g.unlisten(c.args, c.view); }},
      {"emit", Grant::yes, [](EventGroup& g, const Call& c) { return g.emit(c.args, false); }},
      {"emit_to", Grant::yes, [](EventGroup& g, const Call& c) { return g.emit(c.args, true); }},
  };
  return table;
}

std::vector<PageCommand> EventGroup::commands() const { return command_rows().declared(); }

bool EventGroup::handle(const AppHandle&, const std::string& command, Invocation& inv) {
  const Handler* handler = command_rows().find(command);
  if (!handler) return false;
  CommandArgs args(inv.payload, command);
  NativeWindow* caller = WindowRegistry::instance().native(inv.caller.window_label);
  WebKitWebView* view = caller ? caller->webview : nullptr;
  // A command of this group is answered even when its window is gone, hence true; false is kept
  // for names the table lacks.
  if (!view) {
    inv.responder.reject_text("the window is gone");
    return true;
  }
  answer(inv, (*handler)(*this, Call{args, view, inv.caller.document}));
  return true;
}

Result<json> EventGroup::listen(const CommandArgs& args, WebKitWebView* view,
                                const std::string& document) {
  auto event = args.string("event");
  if (!event) return Error{event.error()};
  auto target = args.optional_string("target");
  if (!target) return Error{target.error()};
  auto callback = args.integer("handler");
  if (!callback) return Error{callback.error()};
  // The arguments are all read before this point, so a rejected call leaves neither a listener nor
  // signal handlers behind.
  watch(view);
  std::int64_t id = next_id_++;
  listeners_.push_back({id, event.value(), target.value(), callback.value(), view, document});
  return json(id);
}

Result<json> EventGroup::unlisten(const CommandArgs& args, WebKitWebView* view) {
  auto event = args.string("event");
  if (!event) return Error{event.error()};
  auto id = args.integer("eventId");
  if (!id) return Error{id.error()};
  // Only the page's own listeners: ids are not secrets.
  std::erase_if(listeners_, [&](const Listener& l) {
    return l.id == id.value() && l.view == view && l.event == event.value();
  });
  // The answer is null whether or not an entry matched, so unlistening twice is no error.
  return json();
}

Result<json> EventGroup::emit(const CommandArgs& args, bool to_target) {
  std::optional<std::string> target;
  if (to_target) {
    auto t = args.string("target");
    if (!t) return Error{t.error()};
    target = t.value();
  }
  auto event = args.string("event");
  if (!event) return Error{event.error()};
  auto payload = args.value("payload");
  if (!payload) return Error{payload.error()};
  for (const Listener& l : listeners_) {
    if (l.event != event.value()) continue;
    // Skipping needs a target on both sides: emit_to "a" reaches listeners for "a" and those
    // without a target, while a plain emit reaches even a listener registered for "b".
    if (target && l.target && *l.target != *target) continue;
    json message = {{"event", l.event}, {"id", l.id}, {"payload", payload.value()}};
    evaluate(l.view, callback_script(l.document, l.callback, message));
  }
  return json();
}

// The group lives as long as the application, so it is the signal data.
void EventGroup::watch(WebKitWebView* view) {
  // A further `listen` from the same view stops here; otherwise each one would connect another
  // pair of handlers.
  if (!watched_.insert(view).second) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
}

void EventGroup::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // Until the commit the old document is still in place and its listeners must keep working; a
  // load that merely started may yet fail.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<EventGroup*>(self)->forget(view);
}

void EventGroup::on_destroy(WebKitWebView* view, gpointer self) {
  auto* group = static_cast<EventGroup*>(self);
  group->forget(view);
  // A later view may be allocated at the same address; were the entry kept, `watch` would take it
  // for known and connect no signals.
  group->watched_.erase(view);
}

void EventGroup::forget(WebKitWebView* view) {
  std::erase_if(listeners_, [view](const Listener& l) { return l.view == view; });
}

}  // namespace kalmora::shell
