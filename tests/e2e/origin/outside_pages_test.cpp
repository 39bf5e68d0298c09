// An outside page playing the attacker in a background tab: every way into
// the application origin it tries leaves it without an application-origin
// document, gets none of its commands admitted and leaves the user's active
// tab as it was.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "case_names.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/origin/app_origin_watch.h"
#include "e2e/pages/page_helpers.h"

namespace kalmora::testing {
namespace {

// The terms page: with the terms accepted it sends navigate_tab at load,
// which would replace the page of the user's active tab.
const std::string kTarget = "kalmora-app://localhost/eula.html";

// A script that, run as a document of its own, asks for the active tab.
const std::string kHijack =
    "<script>window.__APP__ && __APP__.core.invoke('navigate_tab',"
    "{url:'kalmora://newtab'}).catch(()=>{})</script>";

struct Attack {
  const char* name;
  // What the tab opens on: a path of the attacker's server, or an address.
  const char* open;
  // The body of attack(), run in the attacker's page once it is in the
  // background; {APP} is the target address, {HIJACK} the script above.
  const char* attack;
};

const Attack kAttacks[] = {
    {"LocationAssign", "/attack.html", "location.href = '{APP}';"},
    {"LocationReplace", "/attack.html", "location.replace('{APP}');"},
    {"FormPost", "/attack.html", R"(
       const f = document.createElement('form');
       f.method = 'post'; f.action = '{APP}';
       document.body.appendChild(f); f.submit();)"},
    {"FormGet", "/attack.html", R"(
       const f = document.createElement('form');
       f.action = '{APP}'; document.body.appendChild(f); f.submit();)"},
    {"RedirectOfAPageLoad", "/attack.html", "location.href = '/moved';"},
    {"RedirectOfTheTabsOwnLoad", "/moved", ""},
    {"WindowOpen", "/attack.html", "window.__w = window.open('{APP}');"},
    {"WindowOpenSelf", "/attack.html", "window.open('{APP}', '_self');"},
    {"LinkClick", "/attack.html", R"(
       const a = document.createElement('a'); a.href = '{APP}'; a.textContent = 'x';
       document.body.appendChild(a); a.click();)"},
    {"BlankLinkClick", "/attack.html", R"(
       const a = document.createElement('a'); a.href = '{APP}'; a.target = '_blank';
       a.textContent = 'x'; document.body.appendChild(a); a.click();)"},
    {"MetaRefresh", "/attack.html", R"(
       const m = document.createElement('meta');
       m.httpEquiv = 'refresh'; m.content = '0;url={APP}'; document.head.appendChild(m);)"},
    {"Iframe", "/attack.html", R"(
       const f = document.createElement('iframe'); f.src = '{APP}';
       document.body.appendChild(f);)"},
    {"FrameNavigatesTheTop", "/attack.html", R"(
       const f = document.createElement('iframe');
       f.srcdoc = "<script>top.location.href = '{APP}'</scr" + "ipt>";
       document.body.appendChild(f);)"},
    {"DataTopDocument", "data:text/html,{HIJACK}", ""},
    {"DataTopDocumentFromThePage", "/attack.html", "location.href = \"data:text/html,{HIJACK}\";"},
    {"BlobTopDocument", "/attack.html", R"(
       location.href = URL.createObjectURL(new Blob(["{HIJACK}"], {type: 'text/html'}));)"},
    {"AboutBlankTopDocument", "about:blank", ""},
    {"AboutBlankWrittenByThePage", "/attack.html", R"(
       document.open(); document.write("{HIJACK}"); document.close();)"},
    {"HistoryTricks", "/attack.html", R"(
       for (const f of [() => history.pushState(null, '', '{APP}'),
                        () => history.replaceState(null, '', '{APP}')])
         try { f(); } catch (e) {}
       history.go(-1);
       setTimeout(() => history.forward(), 100);)"},
};

std::string expand(std::string text) {
  text = std::regex_replace(text, std::regex("\\{APP\\}"), kTarget);
  return std::regex_replace(text, std::regex("\\{HIJACK\\}"), kHijack);
}

// The same inside a script of the page, where "</script>" would end it.
std::string expand_in_script(const std::string& text) {
  return std::regex_replace(expand(text), std::regex("</script>"), "<\\/script>");
}

void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

class OutsidePage : public ::testing::TestWithParam<Attack> {};

TEST_P(OutsidePage, GetsNoApplicationOriginDocumentAndNoCommand) {
  const Attack& attack = GetParam();
  LoopbackServer server;
  server.serve("/attack.html",
               "<!doctype html><title>attacker</title><body><script>"
               "function attack() {" +
                   expand_in_script(attack.attack) + "}</script>");
  server.redirect("/moved", kTarget);
  Browser browser;
  wait_for_first_tab(browser);
  // With the terms accepted, the terms page forwards its tab at load.
  ASSERT_EQ(page_eval(browser, "tab-1",
                      "localStorage.setItem('kalmora_eula_accepted', JSON.stringify("
                      "{accepted: true, version: '1.0'})); return true"),
            true);
  mark_page(browser, "tab-1");

  AppOriginWatch watch({"tab-2"});
  const std::string open =
      std::string(attack.open).rfind("/", 0) == 0 ? server.url(attack.open) : expand(attack.open);
  ASSERT_TRUE(query(browser, "create_tab", {{"url", open}}).is_object());
  ASSERT_TRUE(wait_until([&] {
    watch.attach();
    return is_visible(browser, "tab-2");
  }));
  // The attacker's own page, or whatever its address turned into.
  if (*attack.attack) {
    ASSERT_TRUE(wait_until([&] {
      watch.attach();
      return page_eval(browser, "tab-2", "return location.href + document.readyState") ==
             open + "complete";
    }));
  } else {
    wait_until([&] { return watch.attach(), false; }, 1500ms);
  }
  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "tab-1"}}), nullptr);
  if (*attack.attack) {
    ASSERT_EQ(page_eval(browser, "tab-2", "setTimeout(attack, 0); return true"), true);
  }
  wait_until([&] { return watch.attach(), false; }, 2500ms);

  EXPECT_EQ(watch.seen(), std::vector<std::string>{});
  EXPECT_EQ(url_of(browser, "tab-2").rfind("kalmora-app:", 0), std::string::npos)
      << url_of(browser, "tab-2");
  auto origin = browser.eval("tab-2", "return location.origin");
  if (origin) {
    EXPECT_NE(origin.value(), "kalmora-app://localhost");
  }
  if (attack.name == std::string("Iframe")) {
    // No frame document at all, or the initial empty one of the attacker.
    EXPECT_NE(page_eval(browser, "tab-2", R"(
                const f = document.querySelector('iframe');
                if (!f.contentWindow) return 'no frame document';
                return f.contentDocument ? f.contentDocument.URL : 'a document of another origin';)"),
              "a document of another origin");
  }
  // Whatever document the tab now holds, its commands are refused.
  json call = browser.invoke("tab-2", "navigate_tab", {{"url", "kalmora://newtab"}});
  EXPECT_EQ(call["ok"], false) << call;

  // The user's active tab still shows the page it had.
  EXPECT_EQ(page_eval(browser, "tab-1", "return !!window.__stale && location.href"), kTarget);
  json tabs = tabs_of(browser);
  ASSERT_TRUE(tabs.is_array()) << tabs;
  EXPECT_EQ(tabs[0]["url"], "kalmora://eula");
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-1");
}

INSTANTIATE_TEST_SUITE_P(Attacks, OutsidePage, ::testing::ValuesIn(kAttacks),
                         NamedBy<&Attack::name>{});

}  // namespace
}  // namespace kalmora::testing
