#pragma once
// "plugin:event": pages listen for named events and emit them to each other.
// A listener belongs to the document that registered it: it is dropped when
// its web view commits another document or is destroyed, and its callbacks
// name that document, whose relay alone hands them on, so a callback id is
// never delivered into a page that did not register it.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/plugin.h"

namespace kalmora::shell {

class CommandArgs;

class EventGroup : public Plugin {
 public:
  std::string group() const override { return "event"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;

 private:
  // One call as its handler sees it: the arguments, the calling web view and
  // the calling document's token.
  struct Call {
    const CommandArgs& args;
    WebKitWebView* view;
    const std::string& document;
  };
  using Handler = std::function<Result<nlohmann::json>(EventGroup&, const Call&)>;
  static const CommandRows<Handler>& command_rows();

  struct Listener {
    std::int64_t id;
    std::string event;
    std::optional<std::string> target;  // none: hears every emit
    std::int64_t callback;              // the page's callback id
    WebKitWebView* view;
    std::string document;  // the registering document's token
  };

  Result<nlohmann::json> listen(const CommandArgs& args, WebKitWebView* view,
                                const std::string& document);
  Result<nlohmann::json> unlisten(const CommandArgs& args, WebKitWebView* view);
  Result<nlohmann::json> emit(const CommandArgs& args, bool to_target);
  void watch(WebKitWebView* view);
  void forget(WebKitWebView* view);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_destroy(WebKitWebView* view, gpointer self);

  std::vector<Listener> listeners_;
  std::set<WebKitWebView*> watched_;
  std::int64_t next_id_ = 1;
};

}  // namespace kalmora::shell
