/*
 * Records finished page loads and bridge messages by hooking the signal emissions of the WebKit
 * classes, which covers views it was never handed. The hooks append to vectors that the queries
 * read; a caller can take the load count before an action and pass it as the starting index to see
 * only later loads. Each time is read first thing in its hook, so the bookkeeping that follows is
 * not counted.
 */
#include "probe.h"

#include "bridge/bridge.h"
#include "measure.h"

namespace kalmora::bench {

// Signals are registered when their class is initialised, so the class references come first; a
// lookup before that could find nothing. The members are declared in this same order, which is
// what fixes the order of initialisation.
Probe::Probe()
    : view_class_(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW)),
      ucm_class_(g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER)),
      load_signal_(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW)),
      failed_signal_(g_signal_lookup("load-failed", WEBKIT_TYPE_WEB_VIEW)),
      message_signal_(
          g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER)) {
  load_hook_ = g_signal_add_emission_hook(load_signal_, 0, on_load_changed, this, nullptr);
  failed_hook_ = g_signal_add_emission_hook(failed_signal_, 0, on_load_failed, this, nullptr);
  // The handler's name is the signal's detail, so messages to other handlers do not reach this
  // hook.
  message_hook_ =
      g_signal_add_emission_hook(message_signal_, g_quark_from_static_string(shell::kBridgeHandler),
                                 on_message, this, nullptr);
}

Probe::~Probe() {
  // The hooks hold a plain pointer to this object and must be gone before it is.
  g_signal_remove_emission_hook(load_signal_, load_hook_);
  g_signal_remove_emission_hook(failed_signal_, failed_hook_);
  g_signal_remove_emission_hook(message_signal_, message_hook_);
  g_type_class_unref(ucm_class_);
  g_type_class_unref(view_class_);
}

std::optional<Probe::Load> Probe::find_load(const std::function<bool(const Load&)>& match,
                                            std::size_t from) const {
  for (std::size_t i = from; i < loads_.size(); ++i)
    if (match(loads_[i])) return loads_[i];
  return std::nullopt;
}

std::size_t Probe::loads_of(const std::string& uri, std::size_t from) const {
  std::size_t n = 0;
  for (std::size_t i = from; i < loads_.size(); ++i) n += loads_[i].uri == uri;
  return n;
}

void Probe::watch_messages(WebKitWebView* view) {
  // Messages are told apart by content manager, so views that share one are noted together.
  watched_ = webkit_web_view_get_user_content_manager(view);
  arrivals_.clear();
}

std::vector<std::int64_t> Probe::take_arrivals() {
  watched_ = nullptr;
  return std::move(arrivals_);
}

gboolean Probe::on_load_changed(GSignalInvocationHint*, guint, const GValue* params,
                                gpointer self) {
  std::int64_t at = now_ns();
  // The signal is also emitted for earlier stages of a load. Parameter 0 is the view that emitted
  // it, and the arguments follow from 1.
  if (g_value_get_enum(&params[1]) == WEBKIT_LOAD_FINISHED) {
    auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&params[0]));
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<Probe*>(self)->loads_.push_back({view, uri ? uri : "", at});
  }
  return TRUE;  // stay installed
}

// A failed load also "finishes"; its time would be no page's.
gboolean Probe::on_load_failed(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  // Parameter 2 is the address that failed. The call ends the process, so no value is returned.
  give_up(std::string("a page failed to load: ") + g_value_get_string(&params[2]));
}

gboolean Probe::on_message(GSignalInvocationHint*, guint, const GValue* params, gpointer self) {
  std::int64_t at = now_ns();
  auto* probe = static_cast<Probe*>(self);
  if (probe->watched_ && g_value_get_object(&params[0]) == probe->watched_)
    probe->arrivals_.push_back(at);
  return TRUE;
}

}  // namespace kalmora::bench
