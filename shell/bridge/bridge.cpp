#include "bridge/bridge.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "app/app_core.h"
#include "base/gobject_ptr.h"
#include "base/json_text.h"
#include "bridge/authority.h"
#include "bridge/bridge_message.h"
#include "bridge/call_queue.h"
#include "bridge/message_pieces.h"
#include "origin/scheme.h"
#include "threads/main_thread.h"
#include "threads/task_runtime.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// Requests up to this size are read on the main thread at once (well under a
// millisecond); larger ones on a worker, so that no page's call, whatever its
// size, holds the windows while it is read.
constexpr std::size_t kReadAtOnceBytes = 64 * 1024;
// Room for the relay's three lines before the request in one post.
constexpr std::size_t kHeadRoom = 1024;

constexpr const char* kMalformed = "malformed IPC request";

// One web view's end of the bridge.
struct BridgeView {
  BridgeView(AppCore* c, std::string webview_label, std::string window_label)
      : core(c), webview(std::move(webview_label)), window(std::move(window_label)) {}
  AppCore* core;
  std::string webview;
  std::string window;
  MessagePieces pieces{kMaxMessageBytes};
  CallQueue queue;
};
using ViewRef = std::shared_ptr<BridgeView>;

std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

// The page's pending call, held from the main thread on: a responder for it
// may be made, answered and dropped on any thread once the request's id is
// known. The reply and its JavaScript context are WebKit's and JavaScriptCore's,
// so they are let go on the main thread (a context finalised on a worker
// thread corrupts the engine); a call dropped unanswered is answered with
// nothing by WebKit, which the relay reports as a malformed reply.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
};
using HeldReply = std::shared_ptr<PendingReply>;

HeldReply hold_reply(WebKitScriptMessageReply* reply, JSCValue* message) {
  webkit_script_message_reply_ref(reply);
  return main_thread::released_on_main_thread(
      new PendingReply{reply, GObjectPtr<JSCContext>::retain(jsc_value_get_context(message))});
}

// Answers travel back to the relay as one JSON text {"id":..,"ok":..,"value":..}.
Responder responder_for(HeldReply pending, std::string id) {
  return Responder([pending = std::move(pending), id = std::move(id)](bool ok, std::string value) {
    main_thread::post([pending, text = reply_text(id, ok, value)] {
      return_text(pending->reply, pending->context.get(), text);
    });
  });
}

void reject_now(WebKitScriptMessageReply* reply, JSCValue* message, const char* text) {
  return_text(reply, jsc_value_get_context(message), reply_text("", false, json(text).dump()));
}

// The post's text, or why it is refused. The relay never posts more than a
// piece at once, a few milliseconds' copying; a longer text came some other
// way and is refused, before anything of it is parsed.
struct PostText {
  GBytesPtr bytes;
  std::string_view text;
  const char* refused = nullptr;
};
PostText post_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return {nullptr, {}, kMalformed};
  GBytesPtr bytes(jsc_value_to_string_as_bytes(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  if (size > kMaxMessageBytes) return {nullptr, {}, kMessageTooLarge};
  // A piece of UTF-16 code units is at most three times as many bytes.
  if (size > 3 * kPieceLength + kHeadRoom) return {nullptr, {}, kMalformed};
  return {std::move(bytes), std::string_view(data ? data : "", size), nullptr};
}

void go_on(const ViewRef& view, std::vector<Invocation> calls) {
  for (auto& inv : calls) dispatch_call(*view->core, std::move(inv));
}

std::string joined(std::vector<std::string> pieces) {
  std::size_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (auto& piece : pieces) {
    text.append(piece);
    std::string().swap(piece);
  }
  return text;
}

// Reads a whole request, given as `text` or in `pieces`, and lets the call
// go on in its turn.
void take_request(const ViewRef& view, const Post& post, std::string_view text,
                  std::vector<std::string> pieces, HeldReply pending) {
  CallerContext caller{view->webview, view->window, std::string(post.origin),
                       std::string(post.document)};
  std::size_t size = text.size();
  for (const auto& piece : pieces) size += piece.size();
  if (size <= kReadAtOnceBytes) {
    const std::string whole = pieces.empty() ? std::string() : joined(std::move(pieces));
    Request request = read_request(whole.empty() ? text : whole, std::move(caller));
    Responder responder = responder_for(std::move(pending), std::move(request.id));
    if (!request.call) {
      responder.reject_text(kMalformed);
    } else if (view->queue.idle()) {
      request.call->responder = std::move(responder);
      dispatch_call(*view->core, std::move(*request.call));
    } else {
      request.call->responder = std::move(responder);
      go_on(view, view->queue.fill(view->queue.reserve(), std::move(request.call)));
    }
    return;
  }
  if (pieces.empty()) pieces.emplace_back(text);
  const CallQueue::Ticket ticket = view->queue.reserve();
  tasks::spawn([view, ticket, pieces = std::move(pieces), caller = std::move(caller),
                pending = std::move(pending)]() mutable {
    Request request = read_request(joined(std::move(pieces)), std::move(caller));
    Responder responder = responder_for(std::move(pending), std::move(request.id));
    if (request.call)
      request.call->responder = std::move(responder);
    else
      responder.reject_text(kMalformed);
    main_thread::post([view, ticket, call = std::move(request.call)]() mutable {
      go_on(view, view->queue.fill(ticket, std::move(call)));
    });
  });
}

gboolean on_ucm_script_message_with_reply(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer data) {
  const ViewRef& view = *static_cast<ViewRef*>(data);
  PostText text = post_text(message);
  if (text.refused) {
    reject_now(reply, message, text.refused);
    return TRUE;
  }
  auto post = split_post(text.text);
  if (!post) {
    reject_now(reply, message, kMalformed);
    return TRUE;
  }
  if (post->kind == PostKind::Call) {
    view->pieces.clear();
    take_request(view, *post, post->data, {}, hold_reply(reply, message));
    return TRUE;
  }
  switch (view->pieces.add(*post)) {
    case MessagePieces::Added::More:
      return_text(reply, jsc_value_get_context(message), "more");
      break;
    case MessagePieces::Added::TooLarge:
      reject_now(reply, message, kMessageTooLarge);
      break;
    case MessagePieces::Added::Stray:
      reject_now(reply, message, kMalformed);
      break;
    case MessagePieces::Added::Whole:
      take_request(view, *post, {}, view->pieces.take(), hold_reply(reply, message));
      break;
  }
  return TRUE;
}

}  // namespace

std::string bridge_facts_script() {
  json facts = {{"appOrigin", std::string(kAppScheme) + "://" + std::string(kAppHost)},
                {"maxMessageBytes", kMaxMessageBytes},
                {"pieceLength", kPieceLength},
                {"tooLargeText", kMessageTooLarge}};
  return frozen_global_script("__KALMORA_BRIDGE__", facts);
}

void dispatch_call(AppCore& core, Invocation inv) {
  main_thread::assert_current(__func__);
  static const AppOrigin app{std::string(kAppScheme), std::string(kAppHost)};
  Responder responder = inv.responder;
  const std::string command = inv.command;
  if (core.context.authority) {
    if (auto refused = core.context.authority->check(
            command, inv.caller.webview_label, inv.caller.window_label, inv.caller.origin, app)) {
      responder.reject_text(*refused);
      return;
    }
  } else {
    responder.reject_text(refusal(command));
    return;
  }

  if (command.rfind("plugin:", 0) == 0) {
    auto bar = command.find('|');
    std::string group = command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    std::string name = bar == std::string::npos ? "" : command.substr(bar + 1);
    Plugin* plugin = core.plugin_for(group);
    if (!plugin || !plugin->handle(core.handle(), name, inv))
      responder.reject_text(not_found(command));
    return;
  }
  if (!core.handler || !core.handler(core.handle(), std::move(inv)))
    responder.reject_text(not_found(command));
}

void attach_bridge(AppCore& core, WebKitUserContentManager* ucm, const std::string& webview_label,
                   const std::string& window_label) {
  main_thread::assert_current(__func__);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kBridgeHandler,
                                                                         kBridgeWorld);
  auto* view = new ViewRef(std::make_shared<BridgeView>(&core, webview_label, window_label));
  g_signal_connect_data(
      ucm, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
      G_CALLBACK(on_ucm_script_message_with_reply), view,
      [](gpointer p, GClosure*) { delete static_cast<ViewRef*>(p); }, GConnectFlags(0));
}

}  // namespace kalmora::shell
