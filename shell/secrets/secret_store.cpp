/*
 * Reads the application's secret from the desktop keyring, or creates it, through a chain of
 * asynchronous libsecret calls. Requests queue up and run one at a time, so a second create
 * request finds the secret stored by the first instead of making another. Each operation moves
 * from service to search and, if a new secret is needed, to the default collection and item
 * creation. Every path ends in finish, which answers, frees the operation and lets the next one
 * start. The queue and the busy flag have no lock and belong to the main thread.
 */
#include "secrets/secret_store.h"

#include <libsecret/secret.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "base/gobject_ptr.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

constexpr std::size_t kSecretBytes = 32;  // AES-256

struct HashTableDeleter {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct Request {
  SecretStoreConfig config;
  SecretAccess access;
  SecretReply done;
};

// One request on its way through the keyring's asynchronous calls.
struct Operation {
  // The schema and the attribute table borrow the strings in this object's own request, so an
  // Operation must stay at one address and its config must not change. The table has no free
  // functions and releases none of them.
  explicit Operation(Request r) : request(std::move(r)) {
    schema.name = request.config.schema.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING};
    g_hash_table_insert(attributes.get(), const_cast<char*>("origin"),
                        const_cast<char*>(request.config.origin.c_str()));
  }
  Request request;
  SecretSchema schema{};
  HashTablePtr attributes{g_hash_table_new(g_str_hash, g_str_equal)};
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GObjectPtr<SecretService> service;
  SourceId timer;
  bool timed_out = false;
  std::string created;  // the new secret while it is being stored
};

std::deque<Request> waiting;
bool busy = false;

void start_next();

// Takes ownership of op, so callers must return without touching it again. Stopping the timer
// first keeps it from firing on a freed operation.
void finish(Operation* op, Result<std::optional<std::string>> result) {
  std::unique_ptr<Operation> owned(op);
  owned->timer.reset();
  // busy is still set here, so a request made from inside this callback only joins the queue.
  owned->request.done(std::move(result));
  busy = false;
  // Later, not nested in this keyring callback.
  g_idle_add(
      [](gpointer) -> gboolean {
        start_next();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void fail(Operation* op, std::string reason) { finish(op, Error{std::move(reason)}); }

// A sentence for the user about why the keyring could not be used.
std::string describe(const Operation& op, const GError* error) {
  // Checked first because a timeout cancels the call, and the resulting G_IO_ERROR would otherwise
  // be described as an unreachable session. The limit is rounded to whole seconds, at least one:
  // 2500 ms gives 3, and 200 ms gives 1.
  if (op.timed_out) {
    auto seconds = std::max<long long>(1, (op.request.config.time_limit.count() + 500) / 1000);
    return "the desktop keyring did not answer within " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds");
  }
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return "no desktop keyring (Secret Service) is running";
  if (error && error->domain == G_IO_ERROR)
    return std::string("the desktop session could not be reached (") + error->message + ")";
  return std::string("the desktop keyring refused (") + (error ? error->message : "no answer") +
         ")";
}

// 32 random bytes become 44 base64 characters. A failed or short read gives none, never a partly
// filled key. The temporary buffers are wiped with explicit_bzero, which the compiler may not drop
// as a dead store.
std::optional<std::string> fresh_secret() {
  guchar bytes[kSecretBytes];
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return std::nullopt;
  GCharPtr text(g_base64_encode(bytes, sizeof bytes));
  explicit_bzero(bytes, sizeof bytes);
  std::string secret(text.get());
  explicit_bzero(text.get(), secret.size());
  return secret;
}

// Checks only that the text decodes to 32 bytes, the size fresh_secret produces.
bool is_secret_text(const char* text) {
  if (!text) return false;
  gsize length = 0;
  GCharPtr decoded(reinterpret_cast<gchar*>(g_base64_decode(text, &length)));
  return length == kSecretBytes;
}

void on_item_created(GObject*, GAsyncResult* result, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GErrorSlot error;
  auto item = GObjectPtr<SecretItem>::adopt(secret_item_create_finish(result, error.out()));
  if (!item) return fail(op, describe(*op, *error.out()));
  // Copied into the result before finish deletes op, and reported only once the keyring has
  // confirmed the item.
  finish(op, std::optional<std::string>(op->created));
}

void on_default_collection(GObject*, GAsyncResult* result, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GErrorSlot error;
  auto collection =
      GObjectPtr<SecretCollection>::adopt(secret_collection_for_alias_finish(result, error.out()));
  if (error) return fail(op, describe(*op, *error.out()));
  // No error and no collection means that the default alias is not assigned.
  if (!collection) return fail(op, "the desktop keyring has no default collection to keep it in");
  // Unlocking would ask the user; a locked keyring refuses instead.
  if (secret_collection_get_locked(collection.get()))
    return fail(op, "the desktop keyring is locked");
  auto secret = fresh_secret();
  if (!secret) return fail(op, "no random numbers were available to make a key");
  // Kept on the operation because on_item_created needs it after this function has returned.
  op->created = *secret;
  SecretValue* value = secret_value_new(op->created.c_str(), -1, "text/plain");
  secret_item_create(collection.get(), &op->schema, op->attributes.get(),
                     op->request.config.label.c_str(), value, SECRET_ITEM_CREATE_NONE,
                     op->cancellable.get(), on_item_created, op);
  // The pending call holds its own reference to the value.
  secret_value_unref(value);
}

void on_searched(GObject*, GAsyncResult* result, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GErrorSlot error;
  GList* items = secret_service_search_finish(op->service.get(), result, error.out());
  if (error) return fail(op, describe(*op, *error.out()));
  std::optional<std::string> found;
  bool locked = false, damaged = false;
  // A readable item wins over locked or damaged ones seen before it. The text belongs to the
  // SecretValue, so it is copied into found before the unref.
  for (GList* l = items; l && !found; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    SecretValue* value = secret_item_get_secret(item);
    const char* text = value ? secret_value_get_text(value) : nullptr;
    if (is_secret_text(text))
      found = text;
    else
      damaged = true;
    if (value) secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);

  if (found) return finish(op, found);
  // These checks come before creation, so a new secret is made only when the search returned no
  // matching item, not when one exists but cannot be used.
  if (locked) return fail(op, "the desktop keyring is locked");
  // Never replaced: what cannot be read here may still be read elsewhere.
  if (damaged) return fail(op, "the key in the desktop keyring cannot be read");
  // Success without a value tells a reader that nothing is stored yet.
  if (op->request.access == SecretAccess::Read) return finish(op, std::optional<std::string>());
  secret_collection_for_alias(op->service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                              op->cancellable.get(), on_default_collection, op);
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GErrorSlot error;
  // Stored on the operation because the search and the collection lookup both need the service
  // after this callback ends.
  op->service = GObjectPtr<SecretService>::adopt(secret_service_get_finish(result, error.out()));
  if (!op->service) return fail(op, describe(*op, *error.out()));
  secret_service_search(op->service.get(), &op->schema, op->attributes.get(),
                        SECRET_SEARCH_LOAD_SECRETS, op->cancellable.get(), on_searched, op);
}

void start_next() {
  // Both new requests and the idle callback from finish come here. If a request starts first, the
  // idle callback finds busy set and does nothing.
  if (busy || waiting.empty()) return;
  busy = true;
  auto* op = new Operation(std::move(waiting.front()));
  waiting.pop_front();
  // One timer covers the whole chain, not each call.
  op->timer = SourceId(g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(op->request.config.time_limit.count()),
      [](gpointer data) -> gboolean {
        auto* op = static_cast<Operation*>(data);
        // GLib removes this source when the callback returns G_SOURCE_REMOVE, so the holder must
        // forget the id, or finish would try to remove it again.
        op->timer.forget();
        op->timed_out = true;
        // Cancelling does not end the operation here; the pending call fails, and its callback
        // reaches finish.
        g_cancellable_cancel(op->cancellable.get());
        return G_SOURCE_REMOVE;
      },
      op, nullptr));
  secret_service_get(SECRET_SERVICE_OPEN_SESSION, op->cancellable.get(), on_service, op);
}

}  // namespace

// Returns before the answer is known; done is called later from the main loop, for success and
// failure alike.
void request_app_secret(const SecretStoreConfig& config, SecretAccess access, SecretReply done) {
  main_thread::assert_current(__func__);
  waiting.push_back({config, access, std::move(done)});
  start_next();
}

}  // namespace kalmora::shell
