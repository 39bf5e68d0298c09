#pragma once
// Steps of the AI chat page tests: opening the page, asking as the user does,
// reading a block as the user sees it, and saving keys in the settings view.

#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& stem) {
    std::string tmpl = "/tmp/" + stem + "-XXXXXX";
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Opens "kalmora://ai" in a new tab and waits for the page; gives its label.
inline std::string open_ai_tab(const Browser& b) {
  json tab = query(b, "create_tab", {{"url", "kalmora://ai"}, {"incognito", false}});
  if (!tab.is_object() || !tab["id"].is_string()) return "";
  std::string label = tab["id"];
  return wait_for_page(b, label, app_page("ai.html")) ? label : "";
}

// A page function `summary(node)`: a block (id, bar and results shown, button
// text, class and disabled, label, rows as [class, text] or ["bub", markup],
// score card) or an error row ({"error": text}).
inline const char* kBlockSummary = R"(
  const summary = node => {
    if (!node) return null;
    if (!node.id) return {error: node.textContent};
    const id = node.id, $ = p => node.ownerDocument.getElementById(p + id);
    const shown = e => getComputedStyle(e).display !== 'none';
    const card = $('res-').querySelector('.fact');
    return {
      id, bar: shown($('cb-')), shown: shown($('res-')),
      button: [$('btn-').textContent, $('btn-').className, $('btn-').disabled],
      label: $('cb-').querySelector('label').textContent,
      rows: [...$('res-').children].filter(c => c.matches('.pn, .err, .bub-a'))
          .map(c => c.matches('.bub-a') ? ['bub', c.innerHTML] : [c.className, c.textContent]),
      score: card && {badge: [card.querySelector('.sc').className, card.querySelector('.sc').textContent],
                      line: card.querySelector('.fact-l').textContent},
    };
  };
)";

inline json block_summary(const Browser& b, const std::string& label, const std::string& id) {
  return page_eval(b, label,
                   std::string(kBlockSummary) + "return summary(document.getElementById(" +
                       json(id).dump() + "));");
}

// Types `text` into the question field (chip `chip` selected first, when
// given), presses Enter and waits for the answer; gives the new row's summary.
inline json ask(const Browser& b, const std::string& label, const json& text,
                const std::string& chip = "", const std::string& doc = "document") {
  std::string body = std::string(kBlockSummary) + "const d = " + doc +
                     ", chip = " + json(chip).dump() + ", text = " + text.dump() + R"(;
    if (chip) d.querySelector('.chip[data-m="' + chip + '"]').click();
    const count = () => d.querySelectorAll('#msgs > .msg-a').length;
    const before = count();
    const f = d.getElementById('inpt');
    f.value = text;
    f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
    for (let i = 0; i < 500 && !(count() > before && !d.querySelector('.ld')); i++)
      await new Promise(r => setTimeout(r, 20));
    const rows = d.querySelectorAll('#msgs > .msg-a');
    return rows.length > before ? summary(rows[rows.length - 1]) : null;)";
  return page_eval(b, label, body);
}

// Clicks block `id`'s check box and gives the block's summary.
inline json tick(const Browser& b, const std::string& label, const std::string& id) {
  (void)page_eval(b, label, "document.getElementById('chk-" + id + "').click(); return true");
  return block_summary(b, label, id);
}

inline json press_show(const Browser& b, const std::string& label, const std::string& id) {
  (void)page_eval(b, label, "document.getElementById('btn-" + id + "').click(); return true");
  return block_summary(b, label, id);
}

// Opens the settings view, fills every key field (those not in `keys` empty)
// and presses "Save Settings": gives "saved" when the chat view came back,
// else the message the settings view shows.
inline std::string save_in_settings(const Browser& b, const std::string& label, const json& keys) {
  json r = page_eval(b, label, "const keys = " + keys.dump() + R"(;
    await showStg();
    for (const id of ['claude', 'chatgpt', 'gemini', 'perplexity', 'mistral'])
      document.getElementById('key-' + id).value = keys[id] || '';
    document.getElementById('stg-save').click();
    const note = document.getElementById('stg-err'), view = document.getElementById('stg-view');
    for (let i = 0; i < 500 && view.style.display !== 'none' && (!note || note.style.display === 'none'); i++)
      await new Promise(r => setTimeout(r, 20));
    return view.style.display === 'none' ? 'saved' : note.textContent;)");
  return r.is_string() ? r.get<std::string>() : r.dump();
}

}  // namespace kalmora::testing
