#pragma once
// Shared steps of the built-in page tests: the first tab, tab windows and
// their pages, backend queries, and a record of the calls a page sends.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/harness.h"

namespace kalmora::testing {

using nlohmann::json;

// Where the application origin serves a built-in page file.
inline std::string app_page(const std::string& file) { return "kalmora-app://localhost/" + file; }

inline bool is_visible(const Browser& b, const std::string& label) {
  auto w = b.app().get_window(label);
  if (!w) return false;
  auto v = w->is_visible();
  return v && v.value();
}

inline std::string url_of(const Browser& b, const std::string& label) {
  auto w = b.app().get_window(label);
  if (!w) return "";
  auto u = w->url();
  return u ? u.value() : "";
}

// Runs `body` in `label` and gives its result, or the error text as a string.
inline json page_eval(const Browser& b, const std::string& label, const std::string& body) {
  auto r = b.eval(label, body);
  return r ? r.value() : json("eval failed: " + r.error());
}

// A backend command sent from the chrome page, kept out of the page's record
// of its own calls; gives the answer, or {"rejected": text}.
inline json query(const Browser& b, const std::string& command, const json& args = json::object()) {
  std::string body = "window.__quiet = true; let p; try { p = window.__APP__.core.invoke(" +
                     json(command).dump() + ", " + args.dump() + R"(); } finally {
      window.__quiet = false; }
    try { return await p; } catch (e) { return {rejected: e}; })";
  return page_eval(b, "main", body);
}

inline json tabs_of(const Browser& b) { return query(b, "get_tabs"); }

// Starts recording in window.__sent every call the page of `label` sends, as
// {cmd, args}; a second call clears the record and sets `hold` anew. With
// `hold` the calls stop there, in window.__held, and reach the backend only
// when released: tests must not fetch outside addresses from the internet,
// and a page that its call replaces must first answer the test.
inline void record_requests(const Browser& b, const std::string& label, bool hold = false) {
  std::string body = "const hold = " + std::string(hold ? "true" : "false") + ";" + R"(
    window.__sent = [];
    window.__held = [];
    window.__hold = hold;
    if (!window.__recording) {
      window.__recording = true;
      // Window, capture phase: ahead of the bridge relay's listener on document.
      window.addEventListener('kalmora-ipc-request', e => {
        if (window.__quiet || window.__replaying) return;
        const r = JSON.parse(e.detail);
        window.__sent.push({cmd: r.cmd, args: r.args});
        if (!window.__hold) return;
        window.__held.push(e.detail);
        e.stopImmediatePropagation();
      }, true);
    }
    return true;)";
  auto r = b.eval(label, body);
  ASSERT_TRUE(r) << r.error();
}

// Lets the held calls of `label` go on to the backend, a moment after this
// evaluation. Its answer may be lost when a call replaces the page, so the
// effect is what the caller waits for.
inline void release_requests(const Browser& b, const std::string& label) {
  (void)b.eval(label, R"(
    const held = window.__held; window.__held = [];
    setTimeout(() => held.forEach(detail => {
      window.__replaying = true;
      document.dispatchEvent(new CustomEvent('kalmora-ipc-request', {detail}));
      window.__replaying = false;
    }), 50);
    return held.length;)");
}

// The calls recorded since the last take, oldest first.
inline json take_requests(const Browser& b, const std::string& label) {
  return page_eval(b, label, "const s = window.__sent; window.__sent = []; return s;");
}

inline json request(const std::string& cmd, json args = json::object()) {
  return {{"cmd", cmd}, {"args", std::move(args)}};
}

// Marks the page now in `label`, so a later wait can tell a new page from it.
inline void mark_page(const Browser& b, const std::string& label) {
  (void)b.eval(label, "window.__stale = true; return true");
}

inline bool wait_for_url(const Browser& b, const std::string& label, const std::string& url,
                         std::chrono::milliseconds timeout = 15s) {
  return wait_until([&] { return url_of(b, label) == url; }, timeout);
}

// Waits until `label` shows `url` in a page loaded after the last mark.
inline bool wait_for_page(const Browser& b, const std::string& label, const std::string& url,
                          std::chrono::milliseconds timeout = 15s) {
  // The window's address is set before its document leaves about:blank.
  const std::string check = "return location.href === " + json(url).dump() +
                            " && !window.__stale && document.readyState === 'complete'";
  return wait_until(
      [&] {
        if (url_of(b, label) != url) return false;
        auto r = b.eval(label, check, 2s);
        return r && r.value() == true;
      },
      timeout);
}

// Waits for the first tab and for the chrome page to show it, so that what a
// test records afterwards is its own.
inline void wait_for_first_tab(const Browser& b) {
  ASSERT_TRUE(b.wait_for_load("main"));
  ASSERT_TRUE(wait_until([&] { return is_visible(b, "tab-1"); }));
  ASSERT_TRUE(b.wait_for_load("tab-1"));
  ASSERT_TRUE(wait_until([&] {
    return page_eval(b, "main", "return document.querySelectorAll('#tabrow .tab').length") == 1;
  }));
  pump_for(300ms);
}

}  // namespace kalmora::testing
