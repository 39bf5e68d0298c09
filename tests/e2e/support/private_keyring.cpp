/*
 * Provides the keyring situations a test can ask for: a real gnome-keyring-daemon, a service that
 * takes calls without replying, and a bus with no keyring. The real keyring and the bare bus each
 * start their own private bus, while the silent service joins the bus already in the environment.
 * Both services run in child processes and count as started once the bus shows an owner for the
 * secrets name. The remaining functions act on the running keyring, either as bus clients or by
 * signalling the stored daemon pid.
 */
#include "e2e/support/private_keyring.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "base/gobject_ptr.h"
#include "e2e/support/private_bus.h"

namespace kalmora::testing {
namespace {

// Given to the daemon at its start and again by unlock_keyring, so both have to use the same
// value.
constexpr const char* kPassword = "kalmora-test-password";
constexpr const char* kSecrets = "org.freedesktop.secrets";
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";

// Stays -1 until start_private_keyring has forked the daemon; pausing and resuming depend on it.
pid_t keyring_daemon = -1;

// Asks the bus whether `name` has an owner, through dbus-send: a GDBus
// connection would leave a worker thread behind, and a test that forks
// afterwards would find the bus unusable in its child.
bool name_has_owner(const char* name) {
  std::string command = std::string(
                            "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                            "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:") +
                        name + " 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return false;
  std::string reply;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, out)) reply.append(buf, n);
  pclose(out);
  // dbus-send prints the answer as "boolean true" or "boolean false". A failed call prints no
  // reply, which counts as no owner.
  return reply.find("boolean true") != std::string::npos;
}

bool wait_for_name(const char* name) {
  // Asks about every 50 ms for up to 10 seconds, so a service that died at its start shows up as a
  // time-out here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (name_has_owner(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

bool start_private_keyring(const std::string& data_dir) {
  // The bus has to come first, because the daemon inherits its address through the fork.
  if (!start_private_bus()) return false;
  std::string run_dir = data_dir + "/run";
  std::filesystem::create_directories(run_dir);
  // A runtime directory is expected to be open to its owner alone.
  chmod(run_dir.c_str(), 0700);

  int input[2];
  if (pipe(input) != 0) return false;
  pid_t daemon = fork();
  if (daemon == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    setpgid(0, 0);
    // The child has to drop its own copy of the write end, or its standard input would never reach
    // end of file.
    close(input[1]);
    dup2(input[0], STDIN_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Set after the fork, so only the daemon stores its data here and the test process keeps its
    // own directories.
    setenv("XDG_DATA_HOME", data_dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run_dir.c_str(), 1);
    execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--unlock", "--components=secrets",
           "--foreground", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  if (daemon < 0) return false;
  keyring_daemon = daemon;
  ssize_t written = write(input[1], kPassword, strlen(kPassword));
  // With --unlock the daemon reads the password from standard input up to end of file, and this
  // close provides that end.
  close(input[1]);
  if (written < 0) return false;

  return wait_for_name("org.freedesktop.secrets");
}

bool start_silent_secret_service() {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The connection is opened in the child because GDBus worker threads do not survive a fork.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) _exit(1);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Secret.Service'><method name='OpenSession'>"
        "<arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' "
        "direction='out'/></method></interface></node>",
        nullptr);
    // The handler keeps the invocation alive and returns neither a value nor an error, so a call
    // to OpenSession stays pending until the caller gives up.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer) { g_object_ref(invocation); },
        nullptr,
        nullptr,
        {}};
    // Registered before the name is requested, so a client that sees the name also finds the
    // object.
    g_dbus_connection_register_object(bus, "/org/freedesktop/secrets", node->interfaces[0], &vtable,
                                      nullptr, nullptr, nullptr);
    g_bus_own_name_on_connection(bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 nullptr, nullptr, nullptr, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    _exit(0);
  }
  return wait_for_name("org.freedesktop.secrets");
}

// The configuration lists no service directories, so this bus cannot start a keyring on demand,
// which the standard session configuration may allow.
bool start_bare_bus(const std::string& dir) {
  std::filesystem::create_directories(dir);
  std::string config = dir + "/bare-bus.conf";
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the bus daemon reads it.
  std::ofstream(config)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  return start_private_bus(config).has_value();
}

bool lock_keyring() {
  shell::GErrorSlot error;
  auto service = shell::GObjectPtr<SecretService>::adopt(secret_service_get_sync(
      SecretServiceFlags(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
      error.out()));
  if (!service) return false;
  GList* collections = secret_service_get_collections(service.get());
  GList* locked = nullptr;
  // Returns how many collections were locked and lists them in `locked`. With no collections the
  // count is 0 and the function reports failure.
  gint n = secret_service_lock_sync(service.get(), collections, nullptr, &locked, error.out());
  g_list_free_full(collections, g_object_unref);
  g_list_free_full(locked, g_object_unref);
  return !error && n > 0;
}

namespace {

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

// Calls the keyring on `bus`; nothing (and the reason on standard error) on failure.
VariantPtr call_keyring(GDBusConnection* bus, const char* path, const char* interface,
                        const char* method, GVariant* args, const char* reply_type) {
  shell::GErrorSlot error;
  // The call takes over a floating `args`, so callers do not free what they build. A reply of
  // another type than `reply_type` is an error too, and the call gives up after 10000 ms.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kSecrets, path, interface, method, args,
                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 10000,
                                  nullptr, error.out());
  if (!reply) fprintf(stderr, "%s.%s: %s\n", interface, method, error.message());
  return VariantPtr(reply);
}

}  // namespace

bool unlock_keyring() {
  shell::GErrorSlot error;
  auto bus = shell::GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return false;
  // A plain session: the password crosses the private bus as it is.
  auto session = call_keyring(bus.get(), kSecretsPath, "org.freedesktop.Secret.Service",
                              "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")),
                              "(vo)");
  if (!session) return false;
  const char* session_path = nullptr;
  // The reply is a pair, with the session path second. "&o" borrows the text from the reply, so
  // `session` has to live until the Close call below.
  g_variant_get_child(session.get(), 1, "&o", &session_path);
  auto alias = call_keyring(bus.get(), kSecretsPath, "org.freedesktop.Secret.Service", "ReadAlias",
                            g_variant_new("(s)", "default"), "(o)");
  bool unlocked = false;
  if (alias) {
    const char* collection = nullptr;
    g_variant_get_child(alias.get(), 0, "&o", &collection);
    // The secret as the protocol passes it: session path, cipher parameters (empty for a plain
    // session), the password bytes and their content type.
    GVariant* master = g_variant_new(
        "(o@ay@ays)", session_path, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, strlen(kPassword), 1),
        "text/plain");
    // The standard Unlock call may answer with a prompt that someone has to fill in; this one
    // takes the password directly. Its empty reply still gives a non-null pointer, which is what
    // marks success.
    unlocked = call_keyring(bus.get(), kSecretsPath,
                            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                            "UnlockWithMasterPassword",
                            g_variant_new("(o@(oayays))", collection, master), "()") != nullptr;
  }
  // Reached whether or not the unlocking worked, so the session does not stay open.
  call_keyring(bus.get(), session_path, "org.freedesktop.Secret.Session", "Close", nullptr, "()");
  return unlocked;
}

// A stopped daemon keeps its bus name, so requests wait for it instead of failing as they do
// without a keyring. The pid check matters because kill with -1 would signal every process the
// user may reach.
bool pause_keyring() { return keyring_daemon > 0 && kill(keyring_daemon, SIGSTOP) == 0; }

bool resume_keyring() { return keyring_daemon > 0 && kill(keyring_daemon, SIGCONT) == 0; }

// Gives -1 when the search fails, so an error is not mistaken for an empty keyring.
int keyring_item_count(const std::string& schema_name, const std::string& origin) {
  SecretSchema schema{};
  schema.name = schema_name.c_str();
  schema.flags = SECRET_SCHEMA_NONE;
  // The zeroed entries after this one end the attribute list.
  schema.attributes[0] = {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING};
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  // The table has no free functions and only borrows these strings, which outlive the synchronous
  // search.
  g_hash_table_insert(attributes, const_cast<char*>("origin"), const_cast<char*>(origin.c_str()));
  shell::GErrorSlot error;
  // Without SECRET_SEARCH_ALL the search gives at most one match, and a duplicate item would go
  // unnoticed.
  GList* items = secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_ALL,
                                            nullptr, error.out());
  g_hash_table_unref(attributes);
  if (error) return -1;
  int n = int(g_list_length(items));
  g_list_free_full(items, g_object_unref);
  return n;
}

}  // namespace kalmora::testing
