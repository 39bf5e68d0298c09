#pragma once
// One page command as the IPC bridge hands it to the program's handler.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "base/json_text.h"

namespace kalmora::shell {

// The arguments of a call: normally a JSON value, or a raw byte body when the
// page passed binary data.
using RawBytes = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, RawBytes>;

// Answers a page's pending call exactly once. Copies share one answer: the
// first answer from any copy, on any thread, wins and later ones are ignored.
// Dropping every copy unanswered leaves the page's promise pending.
class Responder {
 public:
  // ok=true: json_text is the answer; ok=false: json_text is the rejection value.
  using Sink = std::function<void(bool ok, std::string json_text)>;

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Resolves the call with a JSON text (already serialised, compact).
  void resolve(std::string json_text) { answer(true, std::move(json_text)); }
  // Rejects the call with a JSON value; every rejection of this program is a
  // string. Text that is not UTF-8 (a lone surrogate the page sent, quoted
  // back) is written with replacement characters rather than failing.
  void reject(const nlohmann::json& value) { answer(false, json_text(value)); }
  void reject_text(const std::string& text) { reject(nlohmann::json(text)); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };
  void answer(bool ok, std::string text) {
    if (!state_ || state_->answered.exchange(true)) return;
    state_->sink(ok, std::move(text));
  }
  std::shared_ptr<State> state_;
};

// Who called: the labels of the calling web view and its window, and the true
// origin of the calling document. The program's own commands never consult it.
struct CallerContext {
  std::string webview_label;
  std::string window_label;
  std::string origin;
  // Names the calling document among all documents of its web view (set by
  // the relay); "" when unknown.
  std::string document;
};

struct Invocation {
  std::string command;
  Payload payload;
  Responder responder;
  CallerContext caller;
};

}  // namespace kalmora::shell
