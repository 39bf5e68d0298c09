// The floor: the least a GTK 3 + WebKitGTK 4.1 program must do for each
// figure the browser is measured on, so that every browser figure is printed
// beside what the toolkit alone costs on this machine in the same run.
//
//   webkit-floor MODE SPAWN_NS
//
// MODE is one of the rows of kModes; SPAWN_NS is when the driver started this
// process, on the monotonic clock. Figures go to standard output.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "drawn.h"
#include "e2e/loopback/loopback_server.h"
#include "measure.h"

namespace kalmora::bench {
namespace {

using shell::GObjectPtr;

constexpr const char* kScheme = "floor";
constexpr const char* kPageUrl = "floor://localhost/page.html";
constexpr const char* kPage =
    "<!doctype html><html><head><title>Floor</title></head><body></body></html>";
// The browser's own documents for its first two windows, the chrome band and
// the terms page, read from the source tree: what the toolkit takes to show
// those very pages, with none of the browser's code around them.
constexpr const char* kChromeDocUrl = "floor://localhost/shell.html";
constexpr const char* kTermsDocUrl = "floor://localhost/eula.html";
constexpr const char* kHandler = "floor";
// The answer of the handler: as long as the browser's get_tabs answer with
// its one tab.
constexpr const char* kTabsAnswer =
    R"([{"id":"tab-1","url":"kalmora://terms","title":"KalmoraAI Browser — Terms",)"
    R"("incognito":false}])";
// The browser's main window and the height of its tabs under the chrome band.
constexpr int kWidth = 1400, kMainHeight = 900, kTabHeight = 900 - 84;

// The page's bytes: the floor's own, or one of the browser's documents.
std::string floor_document(const std::string& path) {
  if (path != "/shell.html" && path != "/eula.html") return kPage;
  gchar* bytes = nullptr;
  gsize size = 0;
  const std::string file = std::string(KALMORA_PAGES_DIR) + path;
  if (!g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) give_up("cannot read " + file);
  std::string document(bytes, size);
  g_free(bytes);
  return document;
}

void on_floor_request(WebKitURISchemeRequest* request, gpointer) {
  auto* document = new std::string(floor_document(webkit_uri_scheme_request_get_path(request)));
  auto bytes = g_bytes_new_with_free_func(
      document->data(), document->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      document);
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  webkit_uri_scheme_request_finish(request, stream.get(), gint64(g_bytes_get_size(bytes)),
                                   "text/html");
  g_bytes_unref(bytes);
}

// Windows with one web view each, and when each view finished loading.
class Floor {
 public:
  Floor() : context_(GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new())) {
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, on_floor_request, nullptr,
                                           nullptr);
  }

  // An undecorated top-level window with one web view loading `uri`. With
  // `arrivals`, the page gets a reply-capable message handler that reads
  // each message, answers at once and notes when it arrived.
  WebKitWebView* open(const std::string& uri, int height,
                      std::vector<std::int64_t>* arrivals = nullptr) {
    auto ucm = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    if (arrivals) {
      webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), kHandler,
                                                                             nullptr);
      g_signal_connect(ucm.get(), "script-message-with-reply-received::floor",
                       G_CALLBACK(on_message), arrivals);
    }
    // Drawn as the browser draws it: pages of the custom scheme, like the
    // browser's own, without compositing; outside pages by WebKit's default.
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    if (uri.starts_with(std::string(kScheme) + ":"))
      webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                              "user-content-manager", ucm.get(), "settings",
                                              settings.get(), nullptr));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, uri.c_str());
    return view;
  }

  void close(WebKitWebView* view) {
    finished_.erase(view);
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  }

  void hide(WebKitWebView* view) { gtk_widget_hide(gtk_widget_get_toplevel(GTK_WIDGET(view))); }

  // When `view` finished loading; gives up after the time-out.
  std::int64_t wait_loaded(WebKitWebView* view) {
    if (!run_until([&] { return finished_.count(view) > 0; })) give_up("a floor page did not load");
    return finished_[view];
  }

  // Runs `body` as an async function in the page and waits for it to settle.
  void run_script(WebKitWebView* view, const std::string& body) {
    bool done = false;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer flag) {
          GError* error = nullptr;
          auto value =
              GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                  WEBKIT_WEB_VIEW(source), result, &error));
          if (error) give_up(std::string("floor script failed: ") + error->message);
          *static_cast<bool*>(flag) = true;
        },
        &done);
    if (!run_until([&] { return done; }, 120s)) give_up("a floor script did not finish");
  }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Floor*>(self)->finished_.emplace(view, now_ns());
  }

  // A failed load also "finishes"; its time would be no page's.
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer) {
    give_up(std::string("a floor page failed to load: ") + uri);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer arrivals) {
    static_cast<std::vector<std::int64_t>*>(arrivals)->push_back(now_ns());
    // Any handler reads what it is sent.
    g_free(jsc_value_to_string(message));
    auto answer = GObjectPtr<JSCValue>::adopt(
        jsc_value_new_string(jsc_value_get_context(message), kTabsAnswer));
    webkit_script_message_reply_return_value(reply, answer.get());
    return TRUE;
  }

  GObjectPtr<WebKitWebContext> context_;
  std::map<WebKitWebView*, std::int64_t> finished_;
};

void startup(std::int64_t spawn) {
  Floor floor;
  WebKitWebView* main = floor.open(kPageUrl, kMainHeight);
  report("startup", ms_between(spawn, floor.wait_loaded(main)));
}

// The browser's first tab is a second top-level window; here it is built at
// once, without the browser's wait.
void first_tab(std::int64_t spawn) {
  Floor floor;
  floor.open(kPageUrl, kMainHeight);
  WebKitWebView* tab = floor.open(kPageUrl, kTabHeight);
  report("first_tab", ms_between(spawn, floor.wait_loaded(tab)));
}

// Both windows at once as above, on the browser's chrome and terms documents.
void own_documents(std::int64_t spawn) {
  Floor floor;
  WebKitWebView* main = floor.open(kChromeDocUrl, kMainHeight);
  WebKitWebView* tab = floor.open(kTermsDocUrl, kTabHeight);
  report("startup_docs", ms_between(spawn, floor.wait_loaded(main)));
  report("first_tab_docs", ms_between(spawn, floor.wait_loaded(tab)));
}

void calls(std::int64_t) {
  Floor floor;
  std::vector<std::int64_t> arrivals;
  WebKitWebView* main = floor.open(kPageUrl, kMainHeight, &arrivals);
  floor.wait_loaded(main);
  // The page's first calls, then as many more, as the browser's. The page
  // takes the answer as a value and checks it, as the browser's does.
  for (const char* figure : {"ipc_first", "ipc"}) {
    arrivals.clear();
    floor.run_script(main, "for (let i = 0; i < " + std::to_string(kIpcCalls) +
                               "; i++) { const r = JSON.parse(await window.webkit.messageHandlers"
                               ".floor.postMessage('get_tabs')); if (r.length !== 1) throw "
                               "new Error('answered ' + r); }");
    auto trips = intervals_us(arrivals);
    report_round_trips(figure, trips);
  }
}

// A second page's message of kLargeCallMiB MiB of text while the first calls
// the handler in a loop: the longest the first page's calls were held.
void large_call(std::int64_t) {
  Floor floor;
  std::vector<std::int64_t> arrivals, tab_arrivals;
  WebKitWebView* main = floor.open(kPageUrl, kMainHeight, &arrivals);
  WebKitWebView* tab = floor.open(kPageUrl, kTabHeight, &tab_arrivals);
  floor.wait_loaded(main);
  floor.wait_loaded(tab);
  webkit_web_view_evaluate_javascript(
      main,
      "window.__loop = true; (async () => { while (window.__loop) "
      "await window.webkit.messageHandlers.floor.postMessage('get_tabs'); })();",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!run_until([&] { return arrivals.size() > 20; })) give_up("the first page's calls never came");
  const std::int64_t from = now_ns();
  floor.run_script(tab, "await window.webkit.messageHandlers.floor.postMessage('x'.repeat(" +
                            std::to_string(kLargeCallMiB) + " * 1024 * 1024));");
  const std::int64_t to = now_ns();
  webkit_web_view_evaluate_javascript(main, "window.__loop = false;", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  run_for(100ms);
  report("hold_large_call", longest_gap_ms(arrivals, from, to));
}

// A navigation as the browser does it: the tab's window goes and a new one
// is built on the address.
void navigation(std::int64_t) {
  testing::LoopbackServer server;
  server.serve(kLoopbackPath, kLoopbackPage);
  Floor floor;
  floor.wait_loaded(floor.open(kPageUrl, kMainHeight));
  WebKitWebView* tab = floor.open(kPageUrl, kTabHeight);
  floor.wait_loaded(tab);
  for (int i = 0; i < kNavigations; ++i) {
    std::int64_t start = now_ns();
    floor.close(tab);
    tab = floor.open(server.url(kLoopbackPath), kTabHeight);
    report("navigation", ms_between(start, floor.wait_loaded(tab)));
  }
}

// One web view per tab on the loopback page besides the main one; as in the
// browser, tabs are opened one after the other, each shown until its page
// has loaded and been drawn, and hidden when the next comes. (A view hidden
// before its first frames were drawn costs half as much, but no browser tab
// the user has seen is that.)
void memory(std::int64_t) {
  testing::LoopbackServer server;
  server.serve(kLoopbackPath, kLoopbackPage);
  Floor floor;
  floor.wait_loaded(floor.open(kPageUrl, kMainHeight));
  std::vector<WebKitWebView*> tabs;
  for (int count : kMemoryTabs) {
    while (int(tabs.size()) < count) {
      if (!tabs.empty()) floor.hide(tabs.back());
      tabs.push_back(floor.open(server.url(kLoopbackPath), kTabHeight));
      floor.wait_loaded(tabs.back());
      wait_drawn(tabs.back());
    }
    run_for(kMemorySettle);
    report("memory_" + std::to_string(count), tree_rss_mib());
    report("memory_pss_" + std::to_string(count), tree_pss_mib());
  }
}

// Ten web views on a page of the custom scheme besides the main one, opened
// the same way.
void builtin_tabs(std::int64_t) {
  Floor floor;
  floor.wait_loaded(floor.open(kPageUrl, kMainHeight));
  std::vector<WebKitWebView*> tabs;
  while (int(tabs.size()) < kBuiltinTabs) {
    if (!tabs.empty()) floor.hide(tabs.back());
    tabs.push_back(floor.open(kPageUrl, kTabHeight));
    floor.wait_loaded(tabs.back());
    wait_drawn(tabs.back());
  }
  run_for(kMemorySettle);
  report("builtin_rss", tree_rss_mib());
  report("builtin_pss", tree_pss_mib());
}

// For the peer figures: a second window on the driver's beacon page, then
// nothing until the driver ends the run.
void beacon(std::int64_t) {
  const char* url = std::getenv("KALMORA_BENCH_URL");
  if (!url) give_up("no KALMORA_BENCH_URL");
  Floor floor;
  floor.open(kPageUrl, kMainHeight);
  floor.open(url, kTabHeight);
  run_for(std::chrono::hours(1));
}

constexpr std::pair<const char*, void (*)(std::int64_t)> kModes[] = {
    {"startup", startup},
    {"first_tab", first_tab},
    {"own_documents", own_documents},
    {"calls", calls},
    {"large_call", large_call},
    {"navigation", navigation},
    {"memory", memory},
    {"builtin_tabs", builtin_tabs},
    {"beacon", beacon},
};

}  // namespace
}  // namespace kalmora::bench

int main(int argc, char** argv) {
  using namespace kalmora::bench;
  if (argc != 3) give_up("usage: webkit-floor MODE SPAWN_NS");
  std::int64_t spawn = std::strtoll(argv[2], nullptr, 10);
  gtk_init(nullptr, nullptr);
  for (auto [name, run] : kModes)
    if (std::strcmp(argv[1], name) == 0) {
      run(spawn);
      std::fflush(stdout);
      // For a look at the processes of a finished run, by hand.
      if (const char* hold = std::getenv("KALMORA_BENCH_HOLD_S")) run_for(std::atoi(hold) * 1000ms);
      std::_Exit(0);  // the web processes end with their connection
    }
  give_up(std::string("unknown mode ") + argv[1]);
}
