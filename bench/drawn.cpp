/*
 * Starts an async script in the page that settles after two nested animation frames, then turns
 * the main loop until the completion callback sets a local flag.
 */
#include "drawn.h"

#include "base/gobject_ptr.h"
#include "measure.h"

namespace kalmora::bench {

void wait_drawn(WebKitWebView* view) {
  bool done = false;
  // A frame's callbacks run once the frame before it has been drawn.
  constexpr const char* kTwoFrames =
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));";
  webkit_web_view_call_async_javascript_function(
      view, kTwoFrames, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer flag) {
        shell::GErrorSlot error;
        auto value =
            shell::GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, error.out()));
        if (!value) give_up(std::string("the page did not draw: ") + error.message());
        *static_cast<bool*>(flag) = true;
      },
      &done);
  // The callback writes through a pointer to done on this stack frame, so the function must not
  // return before it has run.
  if (!run_until([&] { return done; })) give_up("the page did not draw in time");
}

}  // namespace kalmora::bench
