#pragma once
// A group of page-facing commands named "plugin:<group>|<command>", with the
// page script that goes with it. The shell's own groups (window, app, event,
// path and the rest) and the three plugins of the program are all plugins.

#include <string>
#include <vector>

#include "app/page_commands.h"
#include "base/result.h"
#include "bridge/invocation.h"

namespace kalmora::shell {

class AppHandle;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The group name after "plugin:", e.g. "dialog".
  virtual std::string group() const = 0;
  // Every command the group answers, each once. The capability grants pages
  // those declared Grant::yes; adding a command to a group is this one entry.
  virtual std::vector<PageCommand> commands() const = 0;
  // Runs once when the application is built, on the main thread.
  virtual Status init(const AppHandle& app) { return ok_status(); }
  // A script run in every top-level document before the page API scripts,
  // e.g. read-only facts the page side exposes.
  virtual std::string page_globals_script() const { return {}; }
  // Answers `command` (the part after "|"), on the main thread. Returns false
  // when the group has no such command; the bridge then rejects the call.
  virtual bool handle(const AppHandle& app, const std::string& command, Invocation& inv) = 0;
};

}  // namespace kalmora::shell
