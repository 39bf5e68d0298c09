#include "browser_runs.h"

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "drawn.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/support/harness.h"
#include "measure.h"
#include "origin/scheme.h"
#include "probe.h"

namespace kalmora::bench {
namespace {

using nlohmann::json;

// The browser as the program starts it, on the profile the driver made for
// this run, with a probe on its web views before the loop first runs.
struct Session {
  testing::Browser browser{std::string(std::getenv("HOME"))};
  Probe probe;
  Probe::Load main, first_tab;

  Session() {
    const std::string chrome = shell::app_url("shell.html"), origin = shell::app_url("");
    std::optional<Probe::Load> main_load, tab_load;
    bool started = run_until([&] {
      main_load = probe.find_load([&](const Probe::Load& l) { return l.uri == chrome; });
      tab_load = probe.find_load([&](const Probe::Load& l) {
        return main_load && l.view != main_load->view && l.uri.starts_with(origin);
      });
      return main_load && tab_load;
    });
    if (!started) give_up("the main window or the first tab did not load");
    main = *main_load;
    first_tab = *tab_load;
  }

  // Runs `body` as an async function in the page of window `label` (the
  // chrome page by default), in the page's world or in `world`, and gives its
  // result.
  json run_script(const std::string& body, std::chrono::milliseconds timeout = 120s,
                  const std::string& label = "main", const char* world = nullptr) {
    std::optional<shell::Result<std::string>> out;
    auto window = browser.app().get_window(label);
    if (!window) give_up("no window " + label);
    window->evaluate_with_result(
        body, [&](shell::Result<std::string> r) { out = std::move(r); }, world);
    if (!run_until([&] { return out.has_value(); }, timeout)) give_up("a page script timed out");
    if (!*out) give_up("a page script failed: " + out->error());
    return json::parse(out->value());
  }

  // The native arrival times of the `n` bridge messages that `body` sends,
  // run in the page world or in the relay's.
  std::vector<std::int64_t> arrivals_of(int n, const std::string& body,
                                        bool from_bridge_world = false) {
    probe.watch_messages(main.view);
    run_script(body, 120s, "main", from_bridge_world ? shell::kBridgeWorld : nullptr);
    auto arrivals = probe.take_arrivals();
    if (arrivals.size() != std::size_t(n)) give_up("other messages came between the calls");
    return arrivals;
  }

  // Waits until the first page at `uri` loaded from the `from`-th load on
  // has been drawn.
  void wait_drawn(const std::string& uri, std::size_t from) {
    auto load = probe.find_load([&](const Probe::Load& l) { return l.uri == uri; }, from);
    if (!load) give_up("no load of " + uri);
    bench::wait_drawn(load->view);
  }

  // Sends navigate_tab and gives the time from its arrival to the load of `url`.
  double navigate(const std::string& url) {
    std::size_t from = probe.load_count();
    probe.watch_messages(main.view);
    browser.app().get_window("main")->eval("window.__APP__.core.invoke('navigate_tab', " +
                                           json{{"url", url}}.dump() + ")");
    if (!run_until([&] { return probe.loads_of(url, from) > 0; })) give_up("navigation timed out");
    auto arrivals = probe.take_arrivals();
    if (arrivals.empty()) give_up("navigate_tab never reached the bridge");
    auto load = probe.find_load([&](const Probe::Load& l) { return l.uri == url; }, from);
    return ms_between(arrivals.front(), load->at);
  }
};

// N calls of `command` one after the other; `check` must hold of each answer r.
std::string sequential_calls(int n, const std::string& command, const json& args,
                             const std::string& check) {
  return "for (let i = 0; i < " + std::to_string(n) + "; i++) {" +
         " const r = await window.__APP__.core.invoke(" + json(command).dump() + ", " +
         args.dump() + "); if (!(" + check +
         ")) throw new Error('answered ' + JSON.stringify(r)); }";
}

// kIpcCalls get_tabs posted from the relay's world to the bridge's handler
// as the relay posts them (its head: kind, origin, a document token), each
// answer checked as the relay does.
const std::string kStraightToBridge =
    "const h = window.webkit.messageHandlers." + std::string(shell::kBridgeHandler) + ";"
    "const head = 'call\\n' + location.origin + '\\n' + '0'.repeat(32) + '\\n';"
    "for (let i = 1; i <= " + std::to_string(kIpcCalls) + "; i++) {"
    " const t = await h.postMessage(head + JSON.stringify({id: i, cmd: 'get_tabs', args: {}}));"
    " if (!t.startsWith('{\"id\":')) throw new Error('answered ' + t); }";

// An endless loop through tivra_execute: the page's time to the rejection.
constexpr const char* kEndlessLoop = R"(
  const start = performance.now();
  try {
    await window.__APP__.core.invoke('tivra_execute', {code: 'for (;;) {}'});
  } catch (e) {
    if (!String(e).includes('RuntimeLimit')) throw new Error('rejected with ' + e);
    return performance.now() - start;
  }
  throw new Error('the endless loop was answered');)";

void startup(std::int64_t spawn) {
  Session s;
  report("startup", ms_between(spawn, s.main.at));
  report("first_tab", ms_between(spawn, s.first_tab.at));
}

void calls(std::int64_t) {
  Session s;
  // A page's first calls, while its scripts are still being compiled, then
  // as many more.
  for (const char* figure : {"ipc_first", "ipc"}) {
    auto trips = intervals_us(s.arrivals_of(
        kIpcCalls, sequential_calls(kIpcCalls, "get_tabs", json::object(), "r.length === 1")));
    report_round_trips(figure, trips);
  }

  // The same calls posted straight from the relay's world to the bridge's
  // handler, in the relay's own form, after as many others: the bridge
  // without the page world's hop to the relay.
  for (const char* figure : {"ipc_bridge_world_first", "ipc_bridge_world"}) {
    auto trips = intervals_us(s.arrivals_of(kIpcCalls, kStraightToBridge, true));
    report_round_trips(figure, trips);
  }

  auto scripts =
      intervals_us(s.arrivals_of(kScriptCalls, sequential_calls(kScriptCalls, "tivra_execute",
                                                                {{"code", "2 + 2"}}, "r === '4'")));
  report("tivra_median", percentile(scripts, 50) / 1000);
  report("tivra_loop", s.run_script(kEndlessLoop).get<double>());
}

// A built-in tab's call of kLargeCallMiB MiB of text while the chrome page
// calls get_tabs in a loop: the longest the chrome's calls were held.
void large_call(std::int64_t) {
  Session s;
  const std::string tab =
      s.run_script("return await window.__APP__.core.invoke('get_active_tab')").get<std::string>();
  auto chrome = s.browser.app().get_window("main");
  s.probe.watch_messages(s.main.view);
  chrome->eval(
      "window.__loop = true; (async () => { while (window.__loop) "
      "await window.__APP__.core.invoke('get_tabs'); })();");
  if (!run_until([&] { return s.probe.arrival_count() > 20; })) give_up("the chrome's calls never came");
  const std::int64_t from = now_ns();
  json answer = s.run_script("return await window.__APP__.core.invoke('plugin:app|version', "
                             "{text: 'x'.repeat(" + std::to_string(kLargeCallMiB) +
                                 " * 1024 * 1024)})",
                             120s, tab);
  const std::int64_t to = now_ns();
  if (answer != "1.0.0") give_up("the large call answered " + answer.dump());
  chrome->eval("window.__loop = false;");
  run_for(100ms);
  report("hold_large_call", longest_gap_ms(s.probe.take_arrivals(), from, to));
}

void navigation(std::int64_t) {
  testing::LoopbackServer server;
  server.serve(kLoopbackPath, kLoopbackPage);
  Session s;
  for (int i = 0; i < kNavigations; ++i)
    report("navigation", s.navigate(server.url(kLoopbackPath)));
}

void memory(std::int64_t) {
  testing::LoopbackServer server;
  server.serve(kLoopbackPath, kLoopbackPage);
  const std::string url = server.url(kLoopbackPath);
  Session s;
  std::size_t from = s.probe.load_count();
  s.navigate(url);  // the first tab onto the page
  s.wait_drawn(url, from);
  int tabs = 1;
  for (int count : kMemoryTabs) {
    for (; tabs < count; ++tabs) {
      std::size_t before = s.probe.load_count();
      s.run_script("await window.__APP__.core.invoke('create_tab', " + json{{"url", url}}.dump() +
                   ")");
      if (!run_until([&] { return s.probe.loads_of(url, before) > 0; }))
        give_up("a tab did not load");
      s.wait_drawn(url, before);
    }
    run_for(kMemorySettle);
    report("memory_" + std::to_string(count), tree_rss_mib());
    report("memory_pss_" + std::to_string(count), tree_pss_mib());
  }
}

// Ten tabs on the new-tab page: built-in pages, one origin.
void builtin_tabs(std::int64_t) {
  Session s;
  const std::string page = shell::app_url("newtab.html");
  for (int i = 0; i < kBuiltinTabs; ++i) {
    std::size_t before = s.probe.load_count();
    s.run_script(std::string("await window.__APP__.core.invoke(") +
                 (i == 0 ? "'navigate_tab'" : "'create_tab'") + ", {url: 'kalmora://newtab'})");
    if (!run_until([&] { return s.probe.loads_of(page, before) > 0; }))
      give_up("a built-in tab did not load");
    s.wait_drawn(page, before);
  }
  run_for(kMemorySettle);
  report("builtin_rss", tree_rss_mib());
  report("builtin_pss", tree_pss_mib());
}

// A chrome menu entry pressed as a user would, to its page loaded in the new
// tab: from the command's arrival at the bridge to the load.
void menu(std::int64_t) {
  Session s;
  struct Entry {
    const char* figure;
    const char* label;
    const char* page;
  };
  constexpr Entry kEntries[] = {{"menu_ai", "⚡ AI Quorvane", "ai.html"},
                                {"menu_games", "🎮 Play Games", "games.html"}};
  for (const Entry& entry : kEntries) {
    const std::string page = shell::app_url(entry.page);
    std::size_t from = s.probe.load_count();
    s.probe.watch_messages(s.main.view);
    // The menu listens for a click outside it only from its next turn on.
    s.run_script("document.querySelector('button[onclick=\"showMenu()\"]').click();"
                 "await new Promise(r => setTimeout(r, 50));"
                 "[...document.querySelectorAll('#kmenu .mi')].find(e => e.textContent"
                 ".startsWith(" +
                 json(entry.label).dump() + ")).click();");
    if (!run_until([&] { return s.probe.loads_of(page, from) > 0; }))
      give_up(std::string("the menu entry did not load ") + entry.page);
    auto arrivals = s.probe.take_arrivals();
    if (arrivals.empty()) give_up("the menu entry sent nothing");
    auto load = s.probe.find_load([&](const Probe::Load& l) { return l.uri == page; }, from);
    report(entry.figure, ms_between(arrivals.front(), load->at));
  }
}

// The self-test page opened from the menu as a user would, then its full
// run: from the press on "Run All" to the summary, as the page times it.
void selftest(std::int64_t) {
  Session s;
  const std::string page = shell::app_url("test.html");
  std::size_t from = s.probe.load_count();
  s.run_script(R"js(document.querySelector('button[onclick="showMenu()"]').click();
                  await new Promise(r => setTimeout(r, 50));
                  [...document.querySelectorAll('#kmenu .mi')]
                      .find(e => e.textContent.startsWith('🧪 Run Auto Tests')).click();)js");
  if (!run_until([&] { return s.probe.loads_of(page, from) > 0; }))
    give_up("the self-test page did not load");
  const std::string tab =
      s.run_script("return await window.__APP__.core.invoke('get_active_tab')").get<std::string>();
  json took = s.run_script(R"(
      const press = [...document.querySelectorAll('.btns button')]
          .find(b => b.textContent === '▶ Run All Tests');
      const start = performance.now();
      press.click();
      while (running) await new Promise(r => setTimeout(r, 10));
      if (!document.body.textContent.includes('Total: ')) throw new Error('no summary');
      return performance.now() - start;)",
                           120s, tab);
  report("selftest_run", took.get<double>());
}

// For the peer figures: the first tab onto the driver's beacon page, then
// nothing until the driver ends the run.
void beacon(std::int64_t) {
  const char* url = std::getenv("KALMORA_BENCH_URL");
  if (!url) give_up("no KALMORA_BENCH_URL");
  Session s;
  s.browser.app().get_window("main")->eval("window.__APP__.core.invoke('navigate_tab', " +
                                           json{{"url", url}}.dump() + ")");
  run_for(std::chrono::hours(1));
}

constexpr std::pair<const char*, void (*)(std::int64_t)> kModes[] = {
    {"startup", startup}, {"calls", calls},   {"large_call", large_call}, {"navigation", navigation},
    {"memory", memory},   {"builtin_tabs", builtin_tabs}, {"menu", menu},
    {"selftest", selftest}, {"beacon", beacon}};

}  // namespace

void run_browser_mode(const std::string& mode, std::int64_t spawn_ns) {
  for (auto [name, run] : kModes)
    if (mode == name) {
      run(spawn_ns);
      std::fflush(stdout);
      // For a look at the processes of a finished run, by hand.
      if (const char* hold = std::getenv("KALMORA_BENCH_HOLD_S")) run_for(std::atoi(hold) * 1000ms);
      std::_Exit(0);  // the web processes end with their connection
    }
  give_up("unknown mode " + mode);
}

}  // namespace kalmora::bench
