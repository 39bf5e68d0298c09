// The chrome page shows the tabs whenever its document comes in: at a plain
// start, with its web process held back until the backend has told it about
// the first tab and more, and after the page reloads.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "case_names.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "state/app_state.h"
#include "tabs/tabs.h"

namespace kalmora::testing {
namespace {

// The processes WebKit has started for this one to run pages in.
std::set<pid_t> web_processes() {
  std::set<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;
    // "pid (name) state ppid ...", the name possibly holding parentheses.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && stat.substr(open + 1, close - open - 1).starts_with("WebKitWebProc"))
      out.insert(pid_t(std::stoi(name)));
  }
  return out;
}

// Keeps a process from running, as a machine too busy to give it any time
// would, until released.
class HeldProcess {
 public:
  explicit HeldProcess(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
  ~HeldProcess() { release(); }
  void release() {
    if (pid_ > 0) kill(pid_, SIGCONT);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// A browser whose chrome page's web process is known: the one process
// started while the main window was built.
template <class Param>
class ChromeProcessTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    std::set<pid_t> added;
    for (pid_t pid : web_processes())
      if (!before_.contains(pid)) added.insert(pid);
    ASSERT_EQ(added.size(), 1u) << "no web process of its own for the chrome page";
    chrome = *added.begin();
  }

  std::set<pid_t> before_ = web_processes();
  Browser browser;
  pid_t chrome = -1;
};

// What the chrome page shows: each tab of its strip as its classes and
// title, the address field's text and the title line.
json shown(const Browser& b) {
  return page_eval(b, "main", R"(
      return {tabs: [...document.querySelectorAll('#tabrow .tab')].map(t =>
                  t.className + ' | ' + t.querySelector('.tt').textContent),
              url: document.getElementById('url').value,
              title: document.getElementById('ttl').textContent};)");
}

json showing(std::vector<std::string> tabs, const std::string& url) {
  return {{"tabs", std::move(tabs)}, {"url", url}, {"title", "New Tab"}};
}

bool shows(const Browser& b, const json& expected) {
  return wait_until([&] { return shown(b) == expected; }, 20s);
}

const json kFirstTab = showing({"tab on | New Tab"}, "kalmora://eula");

// Whether the screen shows an active tab first in the strip: its colour
// between its title and its close mark, where an empty strip shows the band.
bool paints_active_first_tab(const Browser& b) {
  auto origin = b.app().get_window("main")->inner_position();
  if (!origin) return false;
  const int x = origin.value().x + 106, y = origin.value().y + 42;
  return wait_until([&] { return screen_pixel(x, y) == 0x1a1f35; }, 10s);
}

// Runs a tab operation of the backend the way its tasks do, off the main
// thread, while the main loop runs.
using TabOperations = std::function<void(const shell::AppHandle&, AppState&)>;

void run_backend(const Browser& b, const TabOperations& op) {
  std::atomic<bool> done = false;
  std::thread task([&] {
    op(b.app(), app_state_accessor(b.app()));
    done = true;
  });
  EXPECT_TRUE(wait_until([&] { return done.load(); }, 30s)) << "the tab operation never ended";
  task.join();
}

// Lets window changes and scripts that a task has handed to the main thread
// go out to WebKit.
void let_requests_out() { pump_for(300ms); }

class ChromeCallbacksAtStart : public ::testing::TestWithParam<int> {};

TEST_P(ChromeCallbacksAtStart, TheStripAndTheFieldShowTheFirstTab) {
  Browser browser;
  EXPECT_TRUE(shows(browser, kFirstTab)) << shown(browser);
  EXPECT_TRUE(paints_active_first_tab(browser));
}

INSTANTIATE_TEST_SUITE_P(Starts, ChromeCallbacksAtStart, ::testing::Range(1, 7),
                         [](const auto& info) { return "Start" + std::to_string(info.param); });

// What the backend does while the chrome page's process is held back from
// the start, besides opening the first tab.
struct HeldStart {
  const char* name;
  TabOperations meanwhile;
  json expected;
};

void PrintTo(const HeldStart& c, std::ostream* os) { *os << c.name; }

class ChromeCallbacksHeld : public ChromeProcessTest<HeldStart> {};

TEST_P(ChromeCallbacksHeld, ThePageShowsTheLastStateOnceItRuns) {
  {
    HeldProcess held(chrome);
    ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-1"); }, 20s));
    if (GetParam().meanwhile) run_backend(browser, GetParam().meanwhile);
    let_requests_out();
  }
  EXPECT_TRUE(shows(browser, GetParam().expected)) << shown(browser);
  EXPECT_TRUE(paints_active_first_tab(browser));
  screenshot(std::string("chrome_callbacks_held_") + GetParam().name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChromeCallbacksHeld,
    ::testing::Values(
        HeldStart{"FirstTab", nullptr, kFirstTab},
        HeldStart{"TabChanges",
                  [](const shell::AppHandle& app, AppState& state) {
                    (void)open_tab(app, state, "kalmora://about", std::nullopt);  // tab-2
                    (void)open_tab(app, state, std::nullopt, true);               // tab-3
                    activate_tab(app, state, "tab-2");
                    (void)close_tab(app, state, "tab-1");  // not the active one: the list alone
                  },
                  showing({"tab on | New Tab", "tab inc | New Tab"}, "kalmora://about")}),
    NamedBy<&HeldStart::name>{});

// How the chrome page comes to load again.
struct Reload {
  const char* name;
  // A tab switch is under way, its callbacks sent after the reload was asked
  // for but before the page has started it.
  bool switch_meanwhile;
};

void PrintTo(const Reload& c, std::ostream* os) { *os << c.name; }

class ChromeCallbacksReload : public ChromeProcessTest<Reload> {};

TEST_P(ChromeCallbacksReload, TheNewDocumentShowsTheTabsAsTheyAre) {
  ASSERT_TRUE(shows(browser, kFirstTab)) << shown(browser);
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://about"}})["id"], "tab-2");
  ASSERT_TRUE(shows(browser, showing({"tab | New Tab", "tab on | New Tab"}, "kalmora://about")));
  mark_page(browser, "main");

  json expected = showing({"tab | New Tab", "tab on | New Tab"}, "kalmora://about");
  {
    HeldProcess held(chrome);
    browser.app().get_window("main")->eval("location.reload();");
    if (GetParam().switch_meanwhile) {
      run_backend(browser, [](const shell::AppHandle& app, AppState& state) {
        activate_tab(app, state, "tab-1");
      });
      expected = showing({"tab on | New Tab", "tab | New Tab"}, "kalmora://eula");
    }
    let_requests_out();
  }
  ASSERT_TRUE(wait_for_page(browser, "main", app_page("shell.html"), 20s));
  EXPECT_TRUE(shows(browser, expected)) << shown(browser);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromeCallbacksReload,
                         ::testing::Values(Reload{"Plain", false}, Reload{"DuringASwitch", true}),
                         NamedBy<&Reload::name>{});

}  // namespace
}  // namespace kalmora::testing
