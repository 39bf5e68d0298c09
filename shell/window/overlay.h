#pragma once
// Overlay regions: parts of a window's page that the windows kept above it
// (its transient children) must leave uncovered. A page marks them with the
// attribute data-overlay-region; the shell cuts them out of the shape of
// every visible child window, so they show through and take the clicks. Only
// a window that keeps its page (WindowSettings::keep_page) has regions, and
// only while it shows that page.

#include <webkit2/webkit2.h>

#include <string>

namespace kalmora::shell {

struct AppCore;

// Main thread: installs the channel on one web view's manager.
void attach_overlay_channel(WebKitUserContentManager* ucm, const std::string& window_label);

// Main thread: re-applies the cut-outs of every child of `parent_label`, or
// of the parent of `label` when it is a child. Called when a window moves,
// changes size or visibility.
void refresh_overlays(const std::string& label);

}  // namespace kalmora::shell
