/*
 * Lets a page's isolated world ask for the application secret and passes the keyring's answer
 * back. A message is measured, parsed and checked for origin, top-level document and operation
 * before request_app_secret is called. Refusals are answered at once, while accepted requests are
 * answered later from a callback, so the reply and its context must be kept alive until then.
 */
#include "secrets/secret_channel.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "app/app_core.h"
#include "base/gobject_ptr.h"
#include "base/json_text.h"
#include "bridge/bridge.h"
#include "origin/scheme.h"
#include "secrets/secret_store.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

constexpr const char* kSecretHandler = "kalmora_secret";

// A plain counter without a lock; refused messages count too.
std::size_t received = 0;

std::string app_origin() { return std::string(kAppScheme) + "://" + std::string(kAppHost); }

// The identifier is part of the stored name: "org.example.notes" gives
// "org.example.notes.AppSecret".
SecretStoreConfig store_config(const AppCore& core) {
  return {core.context.config.identifier + ".AppSecret",
          core.context.config.product_name + " — key of its pages' stored data", app_origin()};
}

// Answers as one JSON text {"ok":..,"value":..}, like the command bridge.
void answer(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const json& value) {
  std::string text = json{{"ok", ok}, {"value", value}}.dump();
  auto result = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, result.get());
}

gboolean on_ucm_secret_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer data) {
  auto& core = *static_cast<AppCore*>(data);
  ++received;
  JSCContext* context = jsc_value_get_context(message);
  // A message that is not a string leaves text null; msg then becomes JSON null and is refused
  // below.
  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  // The isolated world refuses larger requests before posting; this catches
  // any that come another way, before the text is parsed.
  if (text && std::strlen(text.get()) > kMaxSecretRequestBytes) {
    answer(reply, context, false, kSecretRequestTooLarge);
    return TRUE;
  }
  // Parsing without exceptions turns malformed text into a discarded value, which is not an object
  // and so is refused.
  json msg = text ? json::parse(text.get(), nullptr, false) : json();
  // A missing key reads as null and matches neither comparison; "top" has to be the boolean true,
  // not a string. The is_object test comes first because value() throws on other types.
  const bool allowed = msg.is_object() && msg.value("origin", json()) == app_origin() &&
                       msg.value("top", json()) == true;
  const json op = msg.is_object() ? msg.value("op", json()) : json();
  if (!allowed || (op != "read" && op != "create")) {
    answer(reply, context, false, kSecretRefused);
    return TRUE;
  }
  // WebKit's reply must outlive this handler. The callback's unref balances this ref, so the
  // callback has to run exactly once.
  webkit_script_message_reply_ref(reply);
  auto owned_context = GObjectPtr<JSCContext>::retain(context);
  request_app_secret(
      store_config(core), op == "create" ? SecretAccess::ReadOrCreate : SecretAccess::Read,
      [reply, owned_context](Result<std::optional<std::string>> r) {
        // Success with a null value means that a read found no stored secret, which is different
        // from a failure.
        if (r)
          answer(reply, owned_context.get(), true, r.value() ? json(*r.value()) : json());
        else
          answer(reply, owned_context.get(), false, r.error());
        webkit_script_message_reply_unref(reply);
      });
  return TRUE;
}

}  // namespace

std::string secret_facts_script() {
  json facts = {{"appOrigin", app_origin()},
                {"maxRequestBytes", kMaxSecretRequestBytes},
                {"tooLargeText", kSecretRequestTooLarge},
                {"refusedText", kSecretRefused}};
  return frozen_global_script("__KALMORA_SECRET__", facts);
}

std::size_t secret_messages_received() { return received; }

// The signal keeps a bare pointer to core, so core must outlive the manager's signal connection.
void attach_secret_channel(AppCore& core, WebKitUserContentManager* ucm) {
  main_thread::assert_current(__func__);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kSecretHandler,
                                                                         kBridgeWorld);
  g_signal_connect(ucm,
                   (std::string("script-message-with-reply-received::") + kSecretHandler).c_str(),
                   G_CALLBACK(on_ucm_secret_message), &core);
}

}  // namespace kalmora::shell
