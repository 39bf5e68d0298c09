/*
 * Turns four page commands into GTK dialogs and sends the user's choice back as JSON text. The row
 * found for a command first reads the arguments into a request struct and then builds the dialog,
 * so bad arguments are rejected before a window appears. A responder copied into a heap object
 * travels with the dialog's signals, because handle has returned by the time the user answers.
 * Message dialogs answer true or false; choosers answer a path, a list of paths or null. Signal
 * closures own those heap objects and free them.
 */
#include "plugins/dialog.h"

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <optional>

#include "base/gobject_ptr.h"
#include "base/json_text.h"
#include "groups/command_args.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

struct MessageKind {
  std::string_view name;
  GtkMessageType type;
};
// Names are compared exactly, so "Info" matches no row and is refused.
constexpr std::array<MessageKind, 3> kKinds = {{
    {"info", GTK_MESSAGE_INFO},
    {"warning", GTK_MESSAGE_WARNING},
    {"error", GTK_MESSAGE_ERROR},
}};

struct Button {
  const char* label;
  GtkResponseType response;
};
// Negative button first: GTK lays buttons out in the order added.
struct ButtonSet {
  std::string_view name;
  // Empty for a one-button dialog; a custom cancel label then has no button to go on.
  std::optional<Button> negative;
  Button affirmative;
};
const std::array<ButtonSet, 3> kButtonSets = {{
    {"Ok", std::nullopt, {"_OK", GTK_RESPONSE_OK}},
    {"OkCancel", Button{"_Cancel", GTK_RESPONSE_CANCEL}, {"_OK", GTK_RESPONSE_OK}},
    {"YesNo", Button{"_No", GTK_RESPONSE_NO}, {"_Yes", GTK_RESPONSE_YES}},
}};

// Null when the calling window is not registered or has no native widget; the dialog is then
// created without a parent.
GtkWindow* parent_of(const Invocation& inv) {
  NativeWindow* n = WindowRegistry::instance().native(inv.caller.window_label);
  return n && n->window ? GTK_WINDOW(n->window) : nullptr;
}

struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  GtkMessageType type = GTK_MESSAGE_INFO;
  // Points into a table with static storage, so copies of a request stay valid.
  const ButtonSet* buttons = &kButtonSets[0];
  std::optional<std::string> ok_label, cancel_label;
};

// For confirm only the message is read: the set is fixed to OkCancel, and title, kind and custom
// labels keep their defaults even if the page sends them.
Result<MessageRequest> read_message(const CommandArgs& args, bool confirm) {
  MessageRequest r;
  auto message = args.string("message");
  if (!message) return Error{message.error()};
  r.message = message.value();
  if (confirm) {
    r.buttons = &kButtonSets[1];
    return r;
  }
  auto title = args.optional_string("title");
  auto kind = args.optional_string("kind");
  auto buttons = args.optional_string("buttons");
  auto ok_label = args.optional_string("okLabel");
  auto cancel_label = args.optional_string("cancelLabel");
  // An optional read has two layers: it can fail, or succeed without a value. Failures are
  // returned here, in this order, so the value() calls below run only after all five reads
  // succeeded.
  for (auto* field : {&title, &kind, &buttons, &ok_label, &cancel_label})
    if (!*field) return Error{field->error()};
  r.title = title.value();
  r.ok_label = ok_label.value();
  r.cancel_label = cancel_label.value();
  // Without a kind the dialog stays GTK_MESSAGE_INFO; an unknown kind is an error, not a fallback.
  if (kind.value()) {
    auto it = std::find_if(kKinds.begin(), kKinds.end(),
                           [&](const MessageKind& k) { return k.name == *kind.value(); });
    if (it == kKinds.end())
      return Error{args.error(
          "kind", "unknown kind \"" + *kind.value() + "\", expected info, warning or error")};
    r.type = it->type;
  }
  if (buttons.value()) {
    auto it = std::find_if(kButtonSets.begin(), kButtonSets.end(),
                           [&](const ButtonSet& b) { return b.name == *buttons.value(); });
    if (it == kButtonSets.end())
      return Error{args.error("buttons", "unknown buttons \"" + *buttons.value() +
                                             "\", expected Ok, OkCancel or YesNo")};
    r.buttons = &*it;
  }
  return r;
}

// Held by the dialog; answers false if the dialog goes without a response.
struct PendingAnswer {
  Responder responder;
};

// The answer must go out before the destroy call, because destroying the dialog runs
// on_message_destroy, which resolves with false. Closing the window by its frame gives a response
// that is neither OK nor YES, so it counts as false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  static_cast<PendingAnswer*>(data)->responder.resolve(yes ? "true" : "false");
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_message_destroy(GtkWidget*, gpointer data) {
  static_cast<PendingAnswer*>(data)->responder.resolve("false");
}

// Returns as soon as the dialog is on screen; the two signal handlers answer the call later.
void show_message(const MessageRequest& r, Invocation& inv) {
  // The message goes through "%s" so that a percent sign in it, as in "50% done", is not read as a
  // format directive. GTK adds no buttons of its own, since they come from the button set below.
  GtkWidget* dialog = gtk_message_dialog_new(parent_of(inv), GTK_DIALOG_DESTROY_WITH_PARENT, r.type,
                                             GTK_BUTTONS_NONE, "%s", r.message.c_str());
  if (r.title) gtk_window_set_title(GTK_WINDOW(dialog), r.title->c_str());
  if (const auto& negative = r.buttons->negative)
    gtk_dialog_add_button(GTK_DIALOG(dialog),
                          r.cancel_label ? r.cancel_label->c_str() : negative->label,
                          negative->response);
  const Button& yes = r.buttons->affirmative;
  gtk_dialog_add_button(GTK_DIALOG(dialog), r.ok_label ? r.ok_label->c_str() : yes.label,
                        yes.response);
  // Enter activates the affirmative button, although it is added last.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), yes.response);

  // Both handlers share this object. Only the "destroy" connection carries the deleter, so it is
  // freed once, and it outlives the "response" handler that triggers the destruction.
  auto* pending = new PendingAnswer{inv.responder};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  g_signal_connect_data(
      dialog, "destroy", G_CALLBACK(on_message_destroy), pending,
      [](gpointer p, GClosure*) { delete static_cast<PendingAnswer*>(p); }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

// ---- file choosers ---------------------------------------------------------

struct ChooserRequest {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::optional<std::string> title, default_path;
  bool multiple = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

// Gives (name, extensions) pairs in the page's order, so
// {"name":"Images","extensions":["png","jpg"]} becomes ("Images", ["png","jpg"]). One malformed
// entry fails the whole list.
Result<std::vector<std::pair<std::string, std::vector<std::string>>>> read_filters(
    const CommandArgs& args) {
  auto found = args.find("filters");
  if (!found) return Error{found.error()};
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  // No filters argument means an empty list, and the chooser then gets no filter at all.
  if (!found.value()) return out;
  const std::string expected =
      "invalid type: expected a list of {name: string, extensions: [string]}";
  if (!found.value()->is_array()) return Error{args.error("filters", expected)};
  for (const json& f : *found.value()) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
        !f.contains("extensions") || !f["extensions"].is_array())
      return Error{args.error("filters", expected)};
    std::vector<std::string> extensions;
    for (const json& e : f["extensions"]) {
      if (!e.is_string()) return Error{args.error("filters", expected)};
      extensions.push_back(e.get<std::string>());
    }
    out.emplace_back(f["name"].get<std::string>(), std::move(extensions));
  }
  return out;
}

Result<ChooserRequest> read_chooser(const CommandArgs& args, bool save) {
  ChooserRequest r;
  auto title = args.optional_string("title");
  if (!title) return Error{title.error()};
  auto default_path = args.optional_string("defaultPath");
  if (!default_path) return Error{default_path.error()};
  auto filters = read_filters(args);
  if (!filters) return Error{filters.error()};
  r.title = title.value();
  r.default_path = default_path.value();
  r.filters = filters.value();
  // A save takes one new file name, so "multiple" and "directory" are not even read and multiple
  // stays false.
  if (save) {
    r.action = GTK_FILE_CHOOSER_ACTION_SAVE;
    return r;
  }
  auto multiple = args.optional_boolean("multiple");
  if (!multiple) return Error{multiple.error()};
  auto directory = args.optional_boolean("directory");
  if (!directory) return Error{directory.error()};
  r.multiple = multiple.value().value_or(false);
  // Folder selection replaces the open action and can be combined with multiple.
  if (directory.value().value_or(false)) r.action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  return r;
}

// An existing directory becomes the starting folder in either mode. Otherwise opening preselects
// the file, while saving splits the path, because the file may not exist yet:
// "/home/me/report.txt" gives folder "/home/me" and suggested name "report.txt".
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (!save) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  GCharPtr name(g_path_get_basename(path.c_str()));
  // A bare "report.txt" has the dirname ".", which would point at the process's working directory;
  // skipping it leaves the folder to GTK.
  if (std::string_view(dir.get()) != ".") gtk_file_chooser_set_current_folder(chooser, dir.get());
  gtk_file_chooser_set_current_name(chooser, name.get());
}

struct PendingChoice {
  Responder responder;
  bool multiple;
};

// The result's shape follows the request, not the number of files: with multiple set, a single
// file still comes back as a one-element list.
json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    GCharPtr file(gtk_file_chooser_get_filename(chooser));
    // GTK returns null when the selection has no local path, and the page then gets null.
    return file ? json(file.get()) : json();
  }
  json list = json::array();
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* f = files; f; f = f->next) list.push_back(static_cast<const char*>(f->data));
  // The list and its strings belong to the caller; the JSON array already holds copies.
  g_slist_free_full(files, g_free);
  return list;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  // Cancelling or closing gives null in both modes, never an empty list.
  json value = response == GTK_RESPONSE_ACCEPT
                   ? chosen_paths(GTK_FILE_CHOOSER(dialog), pending->multiple)
                   : json();
  pending->responder.resolve(json_text(value));
  // Drop our reference once the signal has returned.
  g_idle_add(
      [](gpointer d) -> gboolean {
        // This gives up the reference returned by gtk_file_chooser_native_new. When the object
        // goes, its signal closure deletes the PendingChoice.
        g_object_unref(d);
        return G_SOURCE_REMOVE;
      },
      dialog);
}

// The native chooser is not a widget that a window keeps alive, so the reference created here must
// last until on_chooser_response schedules its release.
void show_chooser(const ChooserRequest& r, Invocation& inv) {
  bool save = r.action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const char* title = r.title ? r.title->c_str() : save ? "Save File" : "Open File";
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title, parent_of(inv), r.action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, r.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& [name, extensions] : r.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    // "png" becomes the pattern "*.png", while "*" is passed as it is, since "*.*" would leave out
    // names without a dot.
    for (const auto& ext : extensions)
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (r.default_path) apply_default_path(chooser, *r.default_path, save);

  auto* pending = new PendingChoice{inv.responder, r.multiple};
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_chooser_response), pending,
      [](gpointer p, GClosure*) { delete static_cast<PendingChoice*>(p); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

using Handler = std::function<Status(const CommandArgs&, Invocation&)>;

// Joins a reader and a shower into one handler. An ok status means that the dialog was shown, not
// that the user has answered; a read error returns before any widget exists.
template <class Read, class Show>
Handler shows(Read read, Show show) {
  return [read, show](const CommandArgs& args, Invocation& inv) -> Status {
    auto request = read(args);
    if (!request) return Error{request.error()};
    show(request.value(), inv);
    return ok_status();
  };
}

// Built on first use and kept for the life of the process, so the handler pointer that find
// returns stays valid while handle uses it.
const CommandRows<Handler>& command_rows() {
  static const CommandRows<Handler> table = {
      {"message", Grant::yes,
       shows([](const CommandArgs& a) { return read_message(a, false); }, show_message)},
      {"confirm", Grant::no,
       shows([](const CommandArgs& a) { return read_message(a, true); }, show_message)},
      {"open", Grant::yes,
       shows([](const CommandArgs& a) { return read_chooser(a, false); }, show_chooser)},
      {"save", Grant::yes,
       shows([](const CommandArgs& a) { return read_chooser(a, true); }, show_chooser)},
  };
  return table;
}

}  // namespace

std::vector<PageCommand> DialogPlugin::commands() const { return command_rows().declared(); }

// False means the command has no row here. Once a row is found the result is true even on failure,
// because the error has been sent through the responder.
bool DialogPlugin::handle(const AppHandle&, const std::string& command, Invocation& inv) {
  const Handler* handler = command_rows().find(command);
  if (!handler) return false;
  Status shown = (*handler)(CommandArgs(inv.payload, command), inv);
  if (!shown) inv.responder.reject_text(shown.error());
  return true;
}

}  // namespace kalmora::shell
