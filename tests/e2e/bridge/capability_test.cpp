// The capability and the shell's page-facing commands, with the real start-up:
// what built-in pages may call, what outside pages may not, and what the
// window, app, event, dialog, link and OS commands do.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "plugins/opener.h"
#include "plugins/os.h"

namespace kalmora::testing {
namespace {

using nlohmann::json;

// The two answer shapes of an invoked command: `ok` tells them apart, and `value` holds either the
// result or the error text. A command with nothing to report answers admitted(nullptr).
json admitted(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json refused(const std::string& text) { return {{"ok", false}, {"value", text}}; }
// The exact wording matters: the tests compare whole answers, so a command refused for another
// reason, such as bad arguments, does not pass for an ACL refusal.
std::string acl(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

// A built-in page in a tab window.
void open_builtin_tab(const Browser& browser, const std::string& label) {
  shell::WindowSettings s;
  s.label = label;
  s.page = shell::WebviewPage::app("index.html");
  s.title = label;
  // A failing ASSERT returns from this helper only; the failure is recorded, but the calling test
  // runs on.
  ASSERT_TRUE(browser.app().build_window(s));
  ASSERT_TRUE(browser.wait_for_load(label));
}

// Lists the visible toplevel windows of this process that are of `type` or derived from it. The
// browser under test runs in the same process, so its dialogs show up here. The pointers are
// borrowed: GTK still owns the widgets, and they must not be kept past the closing of their
// window.
std::vector<GtkWidget*> toplevels_of_type(GType type) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      out.push_back(GTK_WIDGET(l->data));
  // Frees the list cells only; the widgets in it are not ours to release.
  g_list_free(list);
  return out;
}

std::vector<GtkWidget*> message_dialogs() { return toplevels_of_type(GTK_TYPE_MESSAGE_DIALOG); }

std::string dialog_text(GtkWidget* dialog) {
  gchar* text = nullptr;
  // g_object_get hands out a newly allocated copy of the string, which `owned` frees after the
  // returned std::string has been built from it.
  g_object_get(dialog, "text", &text, nullptr);
  shell::GCharPtr owned(text);
  return text ? text : "";
}

// Waits for the one message dialog and closes it with `response`.
std::string answer_message_dialog(GtkResponseType response) {
  // Exactly one dialog must be open, so a leftover from an earlier step makes this time out just
  // as a missing one does. The placeholder text then fails the caller's comparison with a readable
  // message.
  if (!wait_until([] { return message_dialogs().size() == 1; })) return "(no dialog)";
  GtkWidget* dialog = message_dialogs().front();
  // The text is read before the response is sent, because the response may destroy the dialog.
  std::string text = dialog_text(dialog);
  gtk_dialog_response(GTK_DIALOG(dialog), response);
  return text;
}

TEST(Capability, ChromePageMayMinimizeItsWindow) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  EXPECT_EQ(browser.invoke("main", "plugin:window|minimize", {{"label", "main"}}),
            admitted(nullptr));
  auto main = *browser.app().get_window("main");
  // The command's answer only says that the request was made; the window manager carries it out
  // later, so the state is polled.
  EXPECT_TRUE(wait_until([&] { return main.is_minimized().value(); }));
}

TEST(Capability, ChromePageMayNotMoveItsWindow) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  EXPECT_EQ(
      browser.invoke("main", "plugin:window|set_position",
                     {{"label", "main"}, {"value", {{"type", "Logical"}, {"x", 0}, {"y", 0}}}}),
      refused(acl("plugin:window|set_position")));
}

// Two commands from the same page show that the grant goes by command: the version is answered,
// the host name is refused.
TEST(Capability, BuiltInTabPageGetsTheVersionButNotTheHostName) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_builtin_tab(browser, "tab-3");
  EXPECT_EQ(browser.invoke("tab-3", "plugin:app|version"), admitted("1.0.0"));
  EXPECT_EQ(browser.invoke("tab-3", "plugin:os|hostname"), refused(acl("plugin:os|hostname")));
}

TEST(Capability, OutsidePageInATabWindowIsRefusedEverything) {
  LoopbackServer server;
  server.serve("/site.html", "<!doctype html><p>outside</p>");
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The window is built by hand because open_builtin_tab loads a built-in page. Its label looks
  // like that of any tab, so the refusals below cannot come from the label and must follow from
  // the outside document.
  shell::WindowSettings s;
  s.label = "tab-7";
  s.page = shell::WebviewPage::external(server.url("/site.html"));
  ASSERT_TRUE(browser.app().build_window(s));
  ASSERT_TRUE(browser.wait_for_load("tab-7"));
  EXPECT_EQ(browser.invoke("tab-7", "get_tabs"), refused(acl("get_tabs")));
  EXPECT_EQ(browser.invoke("tab-7", "plugin:window|minimize", {{"label", "tab-7"}}),
            refused(acl("plugin:window|minimize")));
  // The refused command must also have had no effect, not just an error for an answer.
  EXPECT_FALSE(browser.app().get_window("tab-7")->is_minimized().value());
}

TEST(Capability, ConfirmGivesAPendingPromiseAtOnceThatIsRefused) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The state is read in the same turn of the script as the call, before any promise callback can
  // run, so `atOnce` shows what a page sees that uses the result without awaiting it. A promise is
  // truthy even though this one is rejected later.
  auto r = browser.eval("main", R"(
    const p = confirm('Delete everything?');
    let state = 'pending';
    p.then(() => { state = 'resolved'; }, () => { state = 'rejected'; });
    const atOnce = {promise: p instanceof Promise, truthy: !!p, state};
    let reason = null;
    try { await p; } catch (e) { reason = e; }
    return {atOnce, reason};)");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value()["atOnce"], (json{{"promise", true}, {"truthy", true}, {"state", "pending"}}));
  EXPECT_EQ(r.value()["reason"], acl("plugin:dialog|confirm"));
  // Leaves time for a dialog that would open late, since an immediate check could miss it.
  pump_for(200ms);
  EXPECT_TRUE(message_dialogs().empty());
}

TEST(Capability, BlankWebLinkGoesToTheDesktopAndThePageStays) {
  std::vector<std::string> opened;
  // Stands in for the desktop's launcher: it records each address and reports success, so nothing
  // is opened on the machine running the tests.
  shell::set_default_uri_opener([&](const std::string& uri) {
    opened.push_back(uri);
    return shell::ok_status();
  });
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_builtin_tab(browser, "tab-3");
  auto labels = browser.app().window_labels();
  auto before = browser.eval("tab-3", "return location.href").value();

  auto clicked = browser.eval("tab-3", R"(
    function link(href, target) {
      const a = document.createElement('a');
      a.href = href;
      if (target) a.target = target;
      a.textContent = href;
      document.body.appendChild(a);
      return a;
    }
    link('https://example.com/keys', '_blank').click();
    // A press on something inside the link counts as well.
    const inner = document.createElement('span');
    link('mailto:help@example.com', '_blank').appendChild(inner);
    inner.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
    // Cancelled by the page script, then refused by the address rule.
    link('https://-x.example/', '_blank').click();
    return true;)");
  ASSERT_TRUE(clicked) << clicked.error();
  ASSERT_TRUE(wait_until([&] { return opened.size() >= 2; }));
  // The third link should open nothing, and there is no event to wait for, so the loop runs on a
  // little before the list is compared. The exact comparison also catches a link opened twice.
  pump_for(300ms);
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.com/keys", "mailto:help@example.com"}));
  // The links went out without the page navigating and without a new window being built.
  EXPECT_EQ(browser.eval("tab-3", "return location.href").value(), before);
  EXPECT_EQ(browser.app().window_labels(), labels);
  shell::set_default_uri_opener(shell::launch_default_for_uri);
}

TEST(Capability, AlertReturnsAtOnceAndShowsAMessageDialog) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The comparison with undefined runs while the dialog is still open, so the eval answering at
  // all shows that alert does not block the script. The test answers the dialog only afterwards.
  auto r = browser.eval("main", "const r = alert('Saved'); return r === undefined;");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), true);
  EXPECT_EQ(answer_message_dialog(GTK_RESPONSE_OK), "Saved");
  EXPECT_TRUE(wait_until([] { return message_dialogs().empty(); }));
}

TEST(Capability, MessageDialogAnswersWhetherTheAffirmativeButtonWasPressed) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  struct Case {
    const char* buttons;
    GtkResponseType response;
    bool answer;
  };
  // Each button set is tried with its affirmative response and with another one.
  // GTK_RESPONSE_DELETE_EVENT is what closing the dialog by its window frame gives, and it counts
  // as a no.
  const Case cases[] = {
      {"YesNo", GTK_RESPONSE_YES, true},
      {"YesNo", GTK_RESPONSE_NO, false},
      {"OkCancel", GTK_RESPONSE_OK, true},
      {"OkCancel", GTK_RESPONSE_DELETE_EVENT, false},
  };
  for (const auto& c : cases) {
    std::string args =
        json{{"message", "Proceed?"}, {"buttons", c.buttons}, {"kind", "warning"}}.dump();
    // The script stores the answer in window.answer and returns without awaiting the promise: that
    // settles only once the dialog is answered, which this same thread does next. Resetting the
    // variable keeps the previous round's answer from being read as this one's.
    ASSERT_TRUE(browser.eval("main",
                             "window.answer = undefined; __APP__.core.invoke("
                             "'plugin:dialog|message', " +
                                 args + ").then(v => { window.answer = v; }); return true;"));
    EXPECT_EQ(answer_message_dialog(c.response), "Proceed?");
    json answer;
    ASSERT_TRUE(wait_until([&] {
      answer = browser.eval("main", "return window.answer ?? null").value();
      return !answer.is_null();
    }));
    EXPECT_EQ(answer, c.answer) << c.buttons << " " << c.response;
    // The dialog must be gone before the next round, or answer_message_dialog could find the old
    // one or count two.
    ASSERT_TRUE(wait_until([] { return message_dialogs().empty(); }));
  }
}

TEST(Capability, OpenDialogAnswersTheChosenPathOrNull) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  std::string file = browser.profile() + "/notes.txt";
  g_file_set_contents(file.c_str(), "x", 1, nullptr);
  // Opens the chooser from the page, accepts or cancels it as a user would, and returns what the
  // page's promise gave. Failures on the way come back as text, so the comparisons at the end show
  // them.
  auto choose = [&](bool accept) -> json {
    auto started = browser.eval("main",
                                "window.chosen = undefined; __APP__.dialog.open("
                                "{title: 'Pick'}).then(v => { window.chosen = v; }); return true;");
    if (!started) return started.error();
    if (!wait_until([] { return toplevels_of_type(GTK_TYPE_FILE_CHOOSER_DIALOG).size() == 1; }))
      return "(no chooser)";
    GtkWidget* chooser = toplevels_of_type(GTK_TYPE_FILE_CHOOSER_DIALOG).front();
    if (accept) {
      // The chooser takes the file once it has loaded its folder.
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
      wait_until([&] {
        shell::GCharPtr selected(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
        return selected && file == selected.get();
      });
    }
    gtk_dialog_response(GTK_DIALOG(chooser), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    json chosen;
    wait_until([&] {
      // Cancelling resolves to null, so null cannot mean "not yet"; an undefined variable is
      // reported as 'pending' instead.
      chosen =
          browser.eval("main", "return window.chosen === undefined ? 'pending' : window.chosen")
              .value();
      return chosen != "pending";
    });
    return chosen;
  };
  EXPECT_EQ(choose(false), nullptr);
  EXPECT_EQ(choose(true), file);
}

TEST(Capability, AppCommandsAnswerTheProduct) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  EXPECT_EQ(browser.invoke("main", "plugin:app|name"), admitted("KalmoraAI Browser"));
  EXPECT_EQ(browser.invoke("main", "plugin:app|identifier"), admitted("com.kalmorasoft.aibrowser"));
  EXPECT_EQ(browser.invoke("main", "plugin:app|supports_multiple_windows"), admitted(true));
  // Built from the WebKit library loaded at run time, so the expectation follows the installed
  // version.
  std::string webkit = std::to_string(webkit_get_major_version()) + "." +
                       std::to_string(webkit_get_minor_version()) + "." +
                       std::to_string(webkit_get_micro_version());
  EXPECT_EQ(browser.invoke("main", "plugin:app|runtime_version"), admitted(webkit));
  auto version = browser.eval("main", "return await __APP__.app.getVersion()");
  EXPECT_EQ(version.value(), "1.0.0");
}

TEST(Capability, PagesFindTheWholeApiAndTheOsFacts) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // Sorted, so the comparison does not depend on the order in which the modules were added; an
  // extra module fails it as well as a missing one.
  auto modules = browser.eval("main", "return Object.keys(window.__APP__).sort()");
  EXPECT_EQ(modules.value(),
            (json{"app", "core", "dialog", "dpi", "event", "image", "menu", "mocks", "os", "path",
                  "shell", "tray", "webview", "webviewWindow", "window"}));
  // The script first tries to overwrite __KALMORA_OS__ with null; `global` is true only if the old
  // value survived that. In the path, "b/.." cancels out, so joining gives "a/c".
  auto os = browser.eval("main", R"(
    const os = __APP__.os;
    window.__KALMORA_OS__ = null;
    return {platform: os.platform(), type: os.type(), family: os.family(), arch: os.arch(),
            eol: os.eol(), exe: os.exeExtension(), version: os.version(),
            global: window.__KALMORA_OS__ !== null,
            joined: await __APP__.path.join('a', 'b/../c')};)");
  ASSERT_TRUE(os) << os.error();
  // Worked out on the machine running the test, because the version differs from one distribution
  // to the next.
  std::string release =
      shell::os_release_version({"/etc/os-release", "/usr/lib/os-release"}, shell::run_lsb_release);
  EXPECT_EQ(os.value(), (json{{"platform", "linux"},
                              {"type", "linux"},
                              {"family", "unix"},
                              {"arch", "x86_64"},
                              {"eol", "\n"},
                              {"exe", ""},
                              {"version", release},
                              {"global", true},
                              {"joined", "a/c"}}));
}

TEST(Capability, WindowCommandsActOnlyOnTheCallersOwnWindow) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_builtin_tab(browser, "tab-3");
  // The page may call close, yet the label it passes names another window. The refusal therefore
  // has its own text naming both windows, unlike the one from acl().
  auto answer = browser.invoke("tab-3", "plugin:window|close", {{"label", "main"}});
  EXPECT_EQ(answer, refused("plugin:window|close acts only on the calling page's own window "
                            "\"tab-3\", not on \"main\""));
  // A close could take effect after the answer, so the loop runs on before the main window is
  // looked up.
  pump_for(300ms);
  EXPECT_TRUE(browser.app().get_window("main").has_value());

  EXPECT_EQ(
      browser.invoke("tab-3", "plugin:window|set_title", {{"label", "tab-3"}, {"value", "Hello"}}),
      admitted(nullptr));
  // The title is read back through the page's own command, and the main window's title must be
  // unchanged by the call.
  EXPECT_EQ(browser.invoke("tab-3", "plugin:window|title", {{"label", "tab-3"}}),
            admitted("Hello"));
  EXPECT_EQ(browser.app().get_window("main")->title().value(), "KalmoraAI Browser — The Lumerest");
}

TEST(Capability, WindowQueriesAnswerPhysicalShapes) {
  Browser browser;
  // The first tab comes after its timer: the window list must not change
  // between the question and the answer compared with it.
  wait_for_first_tab(browser);
  auto main = *browser.app().get_window("main");
  auto q = [&](const std::string& command) {
    return browser.invoke("main", "plugin:window|" + command, {{"label", "main"}});
  };
  // Taken from the window object directly, so each answer is compared with the shell's own value
  // rather than with fixed numbers that depend on the display.
  auto size = main.inner_size().value();
  auto pos = main.outer_position().value();
  EXPECT_EQ(q("inner_size"), admitted({{"width", size.width}, {"height", size.height}}));
  EXPECT_EQ(q("outer_position"), admitted({{"x", pos.x}, {"y", pos.y}}));
  EXPECT_EQ(q("scale_factor"), admitted(main.scale_factor().value()));
  EXPECT_EQ(q("is_decorated"), admitted(false));
  EXPECT_EQ(q("is_maximized"), admitted(false));
  EXPECT_EQ(q("get_all_windows"), admitted(browser.app().window_labels()));
  auto theme = q("theme")["value"];
  EXPECT_TRUE(theme == "light" || theme == "dark") << theme;
  auto monitors = q("available_monitors")["value"];
  ASSERT_TRUE(monitors.is_array() && !monitors.empty()) << monitors;
  // Only the presence of the keys is checked, since the values depend on the monitor.
  for (const char* key : {"name", "position", "size", "scaleFactor"})
    EXPECT_TRUE(monitors[0].contains(key)) << key;
  EXPECT_EQ(q("current_monitor")["value"], monitors[0]);
  // A point far outside the desktop lies on no monitor, which is answered with null and not with
  // an error.
  EXPECT_EQ(browser.invoke("main", "plugin:window|monitor_from_point",
                           {{"label", "main"}, {"x", -100000}, {"y", -100000}}),
            admitted(nullptr));

  EXPECT_EQ(browser.invoke("main", "plugin:window|set_size",
                           {{"label", "main"},
                            {"value", {{"type", "Logical"}, {"width", 1000}, {"height", 700}}}}),
            admitted(nullptr));
  double scale = main.scale_factor().value();
  // The size was given in logical pixels while inner_size is physical: at a scale of 2, a width of
  // 1000 must read 2000. The resize happens later than the answer, hence the wait.
  EXPECT_TRUE(wait_until([&] { return main.inner_size().value().width == 1000 * scale; }));
  // A value of the wrong type is refused with the expected shape spelled out; the message names
  // the command without its plugin prefix.
  EXPECT_EQ(browser.invoke("main", "plugin:window|set_size", {{"label", "main"}, {"value", 3}}),
            refused("invalid args `value` for command `set_size`: invalid type: expected {type: "
                    "\"Logical\" | \"Physical\", width: number, height: number}"));
}

TEST(Capability, UnsupportedFacilitiesNameTheCommand) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The first tab comes on its own 300 ms after the start; only windows the
  // calls below might build count.
  ASSERT_TRUE(wait_until([&] { return browser.app().get_window("tab-1").has_value(); }));
  auto labels = browser.app().window_labels();
  EXPECT_EQ(
      browser.invoke("main", "plugin:menu|new", {{"kind", "Menu"}, {"options", json::object()}}),
      refused("plugin:menu|new is not supported by this shell"));
  EXPECT_EQ(browser.invoke("main", "plugin:webview|create_webview_window",
                           {{"label", "x"}, {"options", json::object()}}),
            refused("plugin:webview|create_webview_window is not supported by this shell"));
  pump_for(200ms);
  EXPECT_EQ(browser.app().window_labels(), labels);
}

// Listens in the page of `label`; events land in window.heard.
void listen_in(const Browser& browser, const std::string& label, const std::string& event,
               const json& options = json::object()) {
  auto r = browser.eval(label,
                        "window.heard = window.heard || []; window.unlisten = await "
                        "__APP__.event.listen(" +
                            json(event).dump() + ", e => window.heard.push(e), " + options.dump() +
                            "); return true;");
  // `unlisten` holds only the latest registration of the page, while `heard` goes on collecting
  // across several.
  ASSERT_TRUE(r) << r.error();
}

json heard(const Browser& browser, const std::string& label) {
  return browser.eval(label, "return window.heard || []").value();
}

TEST(Capability, EventsReachListenersInOtherPages) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_builtin_tab(browser, "tab-3");
  listen_in(browser, "tab-3", "note");
  // Bound to a target that no window has, which tells the two ways of sending apart: a plain emit
  // still reaches this listener, an emit_to for tab-3 does not.
  listen_in(browser, "main", "note", {{"target", "elsewhere"}});

  EXPECT_EQ(
      browser.invoke("main", "plugin:event|emit", {{"event", "note"}, {"payload", {{"n", 1}}}}),
      admitted(nullptr));
  ASSERT_TRUE(wait_until([&] { return heard(browser, "tab-3").size() == 1; }));
  json e = heard(browser, "tab-3")[0];
  EXPECT_EQ(e["event"], "note");
  EXPECT_EQ(e["payload"], (json{{"n", 1}}));
  EXPECT_TRUE(e["id"].is_number());
  ASSERT_TRUE(wait_until([&] { return heard(browser, "main").size() == 1; }));

  // Addressed to tab-3: the listener bound to another target does not hear it.
  EXPECT_EQ(browser.invoke("main", "plugin:event|emit_to",
                           {{"target", "tab-3"}, {"event", "note"}, {"payload", 2}}),
            admitted(nullptr));
  ASSERT_TRUE(wait_until([&] { return heard(browser, "tab-3").size() == 2; }));
  // The listener in tab-3 has already heard the event; the extra time is for a wrong delivery to
  // the main page, whose count must stay at 1.
  pump_for(200ms);
  EXPECT_EQ(heard(browser, "main").size(), 1u);

  ASSERT_TRUE(browser.eval("tab-3", "await window.unlisten(); return true;"));
  browser.invoke("main", "plugin:event|emit", {{"event", "note"}, {"payload", 3}});
  // The main page hearing its second event shows that the third message went out, so the unchanged
  // count in tab-3 is due to unlisten and not to a slow delivery.
  ASSERT_TRUE(wait_until([&] { return heard(browser, "main").size() == 2; }));
  pump_for(200ms);
  EXPECT_EQ(heard(browser, "tab-3").size(), 2u);
}

TEST(Capability, ListenersEndWithTheirDocument) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_builtin_tab(browser, "tab-3");
  listen_in(browser, "tab-3", "note");
  // The reload is put off by a timer so that the eval can return its answer before its document
  // goes away.
  ASSERT_TRUE(browser.eval("tab-3", "setTimeout(() => location.reload(), 0); return true;"));
  pump_for(300ms);
  ASSERT_TRUE(browser.wait_for_load("tab-3"));
  // The new document's first callback has the id the old listener had.
  auto id = browser.eval("tab-3",
                         "return __APP__.core.transformCallback(() => { window.stale = true; })");
  // Ids start again at 1 in the new document, so a listener left over from the old one would call
  // this very callback and set `stale`. Without the matching id the test would prove nothing.
  ASSERT_EQ(id.value(), 1);
  browser.invoke("main", "plugin:event|emit", {{"event", "note"}, {"payload", 1}});
  // No delivery is expected, so there is nothing to poll for; the fixed time gives a stale one the
  // chance to arrive.
  pump_for(500ms);
  EXPECT_EQ(browser.eval("tab-3", "return window.stale === true").value(), false);
}

}  // namespace
}  // namespace kalmora::testing
