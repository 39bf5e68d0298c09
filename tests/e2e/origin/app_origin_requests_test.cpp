// Every way a page can ask for an address: from an outside page in a tab, or
// framed by a built-in page, none of them gets a byte of the application
// origin and the shell answers none of its requests; from a built-in page
// the same requests are answered.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "case_names.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/tabs/outside_tab.h"
#include "origin/app_document.h"
#include "pages/page_assets.h"
#include "window/window_registry.h"

namespace kalmora::testing {
namespace {

// Helpers of every probe. Each probe gives what its request brought the
// page, or null when it brought nothing.
const std::string kProbeHelpers = R"(
  const APP = '{APP}';
  // What an element's load gave: `loaded()` once it loads, or after a while
  // without any event (frames tell no error), null on error.
  const settle = (el, loaded, parent = document.body) => new Promise(resolve => {
    el.onload = () => resolve(loaded());
    el.onerror = () => resolve(null);
    parent.appendChild(el);
    setTimeout(() => resolve(loaded()), 2000);
  });
  const bytes = text => new TextEncoder().encode(text).length;
  const syncXhr = (method, url) => {
    const x = new XMLHttpRequest();
    x.open(method, url, false);
    try { x.send(method === 'POST' ? 'x=1' : null); } catch (e) { return null; }
    return x.status || x.responseText ? x.status + ' ' + bytes(x.responseText) : null;
  };
  const asyncXhr = (method, url) => new Promise(resolve => {
    const x = new XMLHttpRequest();
    x.open(method, url);
    x.onload = () => resolve(x.status + ' ' + bytes(x.responseText));
    x.onerror = () => resolve(null);
    x.send(method === 'POST' ? 'x=1' : null);
  });
  const fetched = async (url, init) => {
    try {
      const r = await fetch(url, init);
      return r.status + ' ' + bytes(await r.text()) + ' ' + r.type;
    } catch (e) { return null; }
  };
  // Runs `body` (the text of an async function) in a worker of the page.
  const inWorker = body => new Promise(resolve => {
    const src = 'const APP = ' + JSON.stringify(APP) + ';' +
                'const bytes = ' + bytes + ';' +
                'onmessage = async () => postMessage(await (async () => {' + body + '})());';
    const w = new Worker(URL.createObjectURL(new Blob([src], {type: 'text/javascript'})));
    w.onmessage = e => resolve(e.data);
    w.onerror = e => resolve('worker error: ' + e.message);
    w.postMessage(0);
  });
)";

struct Probe {
  const char* name;
  // The body of an async function in the page; {APP} is the address asked,
  // {LENGTH} the length of that page in bytes.
  const char* script;
  // What the same probe brings a built-in page; null where the mechanism
  // lets no page see what it got.
  const char* built_in_page_sees;
  // Whether the built-in page's request reaches the shell at all.
  bool built_in_page_asks = true;
};

const Probe kProbes[] = {
    {"SyncXhrGet", "return syncXhr('GET', APP);", "200 {LENGTH}"},
    {"SyncXhrPost", "return syncXhr('POST', APP);", "200 {LENGTH}"},
    {"AsyncXhrGet", "return await asyncXhr('GET', APP);", "200 {LENGTH}"},
    {"AsyncXhrPost", "return await asyncXhr('POST', APP);", "200 {LENGTH}"},
    {"Fetch", "return await fetched(APP);", "200 {LENGTH} basic"},
    {"FetchPost", "return await fetched(APP, {method: 'POST', body: 'x=1'});",
     "200 {LENGTH} basic"},
    {"FetchNoCors", "return await fetched(APP, {mode: 'no-cors'});", "200 {LENGTH} basic"},
    {"Image", R"(
       const img = new Image(); img.src = APP;
       return await settle(img, () => 'image ' + img.naturalWidth);)",
     nullptr},
    {"Script", R"(
       let ran = null;
       window.onerror = m => { ran = m; return true; };
       const s = document.createElement('script'); s.src = APP;
       return await settle(s, () => 'script ' + ran);)",
     "script SyntaxError: Unexpected token '<'"},
    {"Stylesheet", R"(
       const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = APP;
       return await settle(l, () => 'sheet ' + l.sheet, document.head);)",
     nullptr},
    {"CssUrl", R"(
       const d = document.createElement('div');
       d.style.cssText = 'width:10px;height:10px;background-image:url(' + APP + ')';
       document.body.appendChild(d);
       await new Promise(r => setTimeout(r, 1000));
       return null;)",
     nullptr},
    {"Iframe", R"(
       const f = document.createElement('iframe'); f.src = APP;
       return await settle(f, () => {
         try { return f.contentDocument ? f.contentDocument.location.pathname : null; }
         catch (e) { return null; }
       });)",
     "/ai.html"},
    {"Object", R"(
       const o = document.createElement('object'); o.type = 'text/html'; o.data = APP;
       return await settle(o, () => o.contentDocument ? o.contentDocument.location.pathname : null);)",
     "/ai.html"},
    {"EventSource", R"(
       return await new Promise(resolve => {
         const es = new EventSource(APP);
         es.onopen = () => { es.close(); resolve('open'); };
         es.onerror = () => { es.close(); resolve(null); };
       });)",
     nullptr},
    {"WorkerOfTheOrigin", R"(
       try {
         return await new Promise(resolve => {
           const w = new Worker(APP);
           w.onerror = e => resolve(e.message || null);
           setTimeout(() => resolve(null), 1500);
         });
       } catch (e) { return null; })",
     // The page run as a script.
     "SyntaxError: Unexpected token '<'"},
    {"WorkerFetch",
     "return await inWorker(`try { const r = await fetch(APP); "
     "return r.status + ' ' + bytes(await r.text()); } catch (e) { return null; }`);",
     "200 {LENGTH}"},
    {"WorkerSyncXhr", R"(return await inWorker(`
       const x = new XMLHttpRequest(); x.open('GET', APP, false);
       try { x.send(); } catch (e) { return null; }
       return x.status ? x.status + ' ' + bytes(x.responseText) : null;`);)",
     "200 {LENGTH}"},
    {"WorkerImportScripts", R"(return await inWorker(`
       try { importScripts(APP); return 'ran'; }
       catch (e) { return e.name === 'NetworkError' ? null : e.name; }`);)",
     // The engine takes no script of a page's type, from any origin.
     nullptr},
    {"Beacon", R"(
       try { navigator.sendBeacon(APP, 'x=1'); } catch (e) {}
       await new Promise(r => setTimeout(r, 1000));
       return null;)",
     // The engine sends beacons over HTTP(S) only.
     nullptr, false},
};

const std::string kAddress = "kalmora-app://localhost/ai.html";

std::string expand(const std::string& text) {
  const std::string length = std::to_string(page_asset("/ai.html").value_or("").size());
  return std::regex_replace(std::regex_replace(text, std::regex("\\{APP\\}"), kAddress),
                            std::regex("\\{LENGTH\\}"), length);
}

std::string probe_body(const Probe& probe) { return expand(kProbeHelpers + probe.script); }

std::size_t admitted(const std::string& label) {
  shell::NativeWindow* n = shell::WindowRegistry::instance().native(label);
  return n && n->webview ? shell::app_requests_admitted(n->webview) : 0;
}

// An outside page that runs, as an async function, whatever its parent posts
// it, and posts back the result.
const std::string kFramePage = R"(<!doctype html><body><script>
  const AsyncFunction = (async () => {}).constructor;
  onmessage = async e => {
    let got;
    try { got = await new AsyncFunction(e.data)(); } catch (err) { got = 'threw ' + err; }
    parent.postMessage(got, '*');
  };</script>)";

// Runs `body` in a new frame on `frame_url`, from the page it is evaluated in.
std::string in_frame(const std::string& frame_url, const std::string& body) {
  return "const f = document.createElement('iframe'); f.src = " + json(frame_url).dump() + ";" + R"(
    await new Promise(r => { f.onload = r; document.body.appendChild(f); });
    return await new Promise(resolve => {
      onmessage = e => resolve(e.data);
      f.contentWindow.postMessage()" +
         json(body).dump() + ", '*');\n});";
}

void PrintTo(const Probe& probe, std::ostream* os) { *os << probe.name; }

class PageRequest : public ::testing::TestWithParam<Probe> {};

TEST_P(PageRequest, FromAnOutsidePageGetsNothingOfTheApplicationOrigin) {
  LoopbackServer server;
  Browser browser;
  auto tab = open_outside_page(browser, server, "/page.html",
                               "<!doctype html><title>outside</title><body><p>outside");
  ASSERT_TRUE(tab);

  EXPECT_EQ(page_eval(browser, tab->id, probe_body(GetParam())), nullptr);
  pump_for(500ms);  // a request the page cannot see the end of
  EXPECT_EQ(admitted(tab->id), 0u);
  // The outside page is still the tab's document.
  EXPECT_EQ(page_eval(browser, tab->id, "return location.href"), server.url("/page.html"));
}

// An outside page framed by a built-in page: its view reads the origin, but
// the frame's own requests get nothing.
TEST_P(PageRequest, FromAnOutsideFrameOfABuiltInPageGetsNothing) {
  LoopbackServer server;
  server.serve("/frame.html", kFramePage);
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("probe", shell::WebviewPage::app("index.html")));
  const std::size_t before = admitted("probe");
  EXPECT_EQ(
      page_eval(browser, "probe", in_frame(server.url("/frame.html"), probe_body(GetParam()))),
      nullptr);
  pump_for(500ms);
  EXPECT_EQ(admitted("probe"), before);
}

TEST_P(PageRequest, FromABuiltInPageIsAnswered) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("probe", shell::WebviewPage::app("index.html")));
  const Probe& probe = GetParam();
  const std::size_t before = admitted("probe");
  json got = page_eval(browser, "probe", probe_body(probe));
  EXPECT_EQ(got, probe.built_in_page_sees ? json(expand(probe.built_in_page_sees)) : json(nullptr));
  if (probe.built_in_page_asks) {
    EXPECT_TRUE(wait_until([&] { return admitted("probe") > before; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, PageRequest, ::testing::ValuesIn(kProbes), NamedBy<&Probe::name>{});

}  // namespace
}  // namespace kalmora::testing
