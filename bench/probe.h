#pragma once
// Watches the web views of this process from outside the browser's code,
// through GLib emission hooks: when each page finished loading, and when each
// bridge message from one watched page reached the native side.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalmora::bench {

class Probe {
 public:
  struct Load {
    WebKitWebView* view;
    std::string uri;
    std::int64_t at;  // now_ns() when the load finished
  };

  // After the toolkit is initialised. One probe per process.
  Probe();
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The first finished load, from the `from`-th on, that `match` accepts.
  std::optional<Load> find_load(const std::function<bool(const Load&)>& match,
                                std::size_t from = 0) const;
  // How many loads have finished so far.
  std::size_t load_count() const { return loads_.size(); }
  std::size_t loads_of(const std::string& uri, std::size_t from = 0) const;

  // Notes from now on when each bridge message of `view`'s page arrives.
  void watch_messages(WebKitWebView* view);
  std::size_t arrival_count() const { return arrivals_.size(); }
  // The arrival times noted since watch_messages, and stops noting.
  std::vector<std::int64_t> take_arrivals();

 private:
  static gboolean on_load_changed(GSignalInvocationHint*, guint n, const GValue* params,
                                  gpointer self);
  static gboolean on_load_failed(GSignalInvocationHint*, guint n, const GValue* params,
                                 gpointer self);
  static gboolean on_message(GSignalInvocationHint*, guint n, const GValue* params, gpointer self);

  gpointer view_class_, ucm_class_;
  guint load_signal_, failed_signal_, message_signal_;
  gulong load_hook_, failed_hook_, message_hook_;
  std::vector<Load> loads_;
  WebKitUserContentManager* watched_ = nullptr;
  std::vector<std::int64_t> arrivals_;
};

}  // namespace kalmora::bench
