// The new-tab page: what its search field, its cards and its links send, and
// that a sent address reaches the tab. Outside addresses are held back in the
// page, so no test fetches them.

#include <gtest/gtest.h>

#include <string>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "tabs/address.h"

namespace kalmora::testing {
namespace {

const std::string kNewTab = app_page("newtab.html");
const std::string kSearch = "https://" + std::string(SEARCH_HOST) + "/search?q=";

// One record in the shape record_requests stores. Comparisons take in the whole object, so an
// extra or renamed argument in the page's call fails too.
json navigate(const std::string& url) { return request("navigate_tab", {{"url", url}}); }

class NewTabPage : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    // The mark has to go on before the navigation: it lives in the old document's window, and
    // wait_for_page accepts a page only when the mark is gone.
    mark_page(browser, "tab-1");
    ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://newtab"}}), nullptr);
    ASSERT_TRUE(wait_for_page(browser, "tab-1", kNewTab));
    // Recording starts last because the listener and window.__sent belong to the loaded document
    // and would vanish with it.
    record_requests(browser, "tab-1", /*hold=*/true);
  }

  // Enter in the search field holding `text`: what the page sent, and the
  // field's text and focus afterwards.
  json enter(const std::string& text) {
    // dispatchEvent runs the page's listeners before it returns, so the same script can read what
    // Enter sent. Emptying __sent afterwards keeps one entry's calls out of the next.
    return page_eval(
        browser, "tab-1",
        "const q = document.getElementById('q'); q.value = " + json(text).dump() + ";" + R"(
        q.focus();
        q.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
        const s = window.__sent; window.__sent = [];
        return {sent: s, field: [q.value, document.activeElement === q]};)");
  }

  Browser browser;
};

TEST_F(NewTabPage, LoadsWithTheSearchFieldFocused) {
  EXPECT_EQ(page_eval(browser, "tab-1", "return [document.title, document.activeElement.id]"),
            json::array({"New Tab — KalmoraAI", "q"}));
}

TEST_F(NewTabPage, SearchFieldSendsAnAddressOrASearch) {
  auto search = [](const char* query) { return kSearch + query; };
  // Outer spaces are dropped from what is sent, and text not taken for an address is
  // percent-encoded into a search. In "it's (really) *fine*!" the spaces become %20 while the
  // quote, brackets, stars and exclamation mark stay, and the é of "café" becomes its two UTF-8
  // bytes, %C3%A9. A host without a dot, such as localhost:8080, is searched for and not opened.
  const struct {
    const char* typed;
    std::string sent;  // empty: nothing
  } cases[] = {
      {"example.com", "https://example.com"},
      {"  example.com/path  ", "https://example.com/path"},
      {"http://example.com/a", "http://example.com/a"},
      {"https://example.com", "https://example.com"},
      {"httpbin.org", "httpbin.org"},  // only four letters are tested
      {"two words", search("two%20words")},
      {"a+b", search("a%2Bb")},
      {"why?", search("why%3F")},
      {"it's", search("it's")},
      {"it's (really) *fine*!", search("it's%20(really)%20*fine*!")},
      {"café", search("caf%C3%A9")},
      {"localhost:8080", search("localhost%3A8080")},
      {"http://localhost:8080", search("http%3A%2F%2Flocalhost%3A8080")},
      {"example.com and more", search("example.com%20and%20more")},
      {"kalmora://games", "kalmora://games"},
      {"kalmora://any thing. goes", "kalmora://any thing. goes"},
      {"  kalmora://ai ", "kalmora://ai"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed: '") + c.typed + "'");
    json out = enter(c.typed);
    EXPECT_EQ(out["sent"], c.sent.empty() ? json::array() : json::array({navigate(c.sent)}));
    // Compared with the text as typed, outer spaces included, so trimming may affect the sent
    // address but not the field.
    EXPECT_EQ(out["field"], json::array({c.typed, true})) << "the field keeps its text and focus";
  }
}

TEST_F(NewTabPage, EnteredAddressReachesTheTab) {
  LoopbackServer server;
  server.serve("/a.html", "<!doctype html><title>A</title><p>page a");
  json out = enter(server.url("/a.html"));
  EXPECT_EQ(out["sent"], json::array({navigate(server.url("/a.html"))}));
  // The record is read before this release: the navigation replaces the page, and window.__sent
  // goes with it.
  release_requests(browser, "tab-1");
  EXPECT_TRUE(wait_for_url(browser, "tab-1", server.url("/a.html")));
  EXPECT_EQ(tabs_of(browser)[0]["url"], server.url("/a.html"));
}

TEST_F(NewTabPage, EachCardSendsItsOwnAddressAndTheLinkStaysPut) {
  json cards = page_eval(browser, "tab-1", R"(
      return [...document.querySelectorAll('.grid .card')].map(c => {
        const e = new MouseEvent('click', {bubbles: true, cancelable: true, view: window});
        c.dispatchEvent(e);
        const s = window.__sent; window.__sent = [];
        return {name: c.querySelector('.nm').textContent, href: c.getAttribute('href'),
                sent: s, cancelled: e.defaultPrevented};
      });)");
  ASSERT_TRUE(cards.is_array()) << cards;
  json names = json::array();
  for (const auto& card : cards) {
    SCOPED_TRACE(card.dump());
    names.push_back(card["name"]);
    // Each card is held to its own href, so the address shown on the link and the one sent cannot
    // drift apart.
    EXPECT_EQ(card["sent"], json::array({navigate(card["href"])}));
    EXPECT_EQ(card["cancelled"], true);
    const std::string href = card["href"];
    EXPECT_TRUE(href.starts_with("https://") || href == "kalmora://games");
  }
  EXPECT_EQ(names, json::parse(R"(["Google", "YouTube", "Play Games", "Kalmora Cut",
                                   "Perplexity", "Gmail", "GitHub", "X / Twitter"])"));
  EXPECT_EQ(cards[0]["href"], "https://" + std::string(SEARCH_HOST) + "/")
      << "the search card opens the service the field searches";
  EXPECT_EQ(cards[2]["href"], "kalmora://games");
  // The cards' calls are still held, so a tab that moves now was moved by a link's default action.
  // The pause gives such a navigation time to show.
  pump_for(200ms);
  EXPECT_EQ(url_of(browser, "tab-1"), kNewTab);
}

TEST_F(NewTabPage, GamesCardOpensTheGamesPageInTheTab) {
  ASSERT_TRUE(browser.eval("tab-1", R"(document.querySelector('.card[href="kalmora://games"]')
      .dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true})); return true)"));
  release_requests(browser, "tab-1");
  EXPECT_TRUE(wait_for_url(browser, "tab-1", app_page("games.html")));
  // The tab list keeps the built-in name while the window reports the file behind it.
  EXPECT_EQ(tabs_of(browser)[0]["url"], "kalmora://games");
}

// The array is compared whole, so a link added to the bar, removed from it or moved within it
// fails here as well.
TEST_F(NewTabPage, LegalLinksSendTheirBuiltInNames) {
  json sent = page_eval(browser, "tab-1", R"(
      return [...document.querySelectorAll('.bar a')].map(a => {
        const e = new MouseEvent('click', {bubbles: true, cancelable: true, view: window});
        a.dispatchEvent(e);
        const s = window.__sent; window.__sent = [];
        return [a.textContent, s, e.defaultPrevented];
      });)");
  EXPECT_EQ(
      sent,
      json::array(
          {json::array({"Terms", json::array({navigate("kalmora://terms")}), true}),
           json::array({"Privacy", json::array({navigate("kalmora://privacy")}), true}),
           json::array({"AI Disclaimer", json::array({navigate("kalmora://disclaimer")}), true})}));
}

}  // namespace
}  // namespace kalmora::testing
