#pragma once
// How a group declares its page-facing commands: once, in the table that also
// answers them. The declarations say which commands exist and which of them
// the program's own pages may be granted; the capability is built from them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmora::shell {

// Whether the program's pages may be granted a command. A command declared
// Grant::no is still the group's, but the authority refuses every page's call
// of it before the group sees it.
enum class Grant : bool { no, yes };

// One command of a group, by its name after the "|".
struct PageCommand {
  std::string name;
  Grant grant;
};

// The commands one group declares, under the group's name ("window").
struct GroupCommands {
  std::string group;
  std::vector<PageCommand> commands;
};

// "plugin:<group>|<command>", the name pages call a command by.
inline std::string page_command_name(std::string_view group, std::string_view command) {
  return "plugin:" + std::string(group) + "|" + std::string(command);
}

// A group's command table: each row names a command, whether pages may be
// granted it, and its handler.
template <class Handler>
class CommandRows {
 public:
  struct Row {
    std::string name;
    Grant grant;
    Handler handler;
  };

  CommandRows(std::initializer_list<Row> rows) : rows_(rows) {}

  void add(Row row) { rows_.push_back(std::move(row)); }

  // The handler of `name`, or nullptr when the group has no such command.
  const Handler* find(std::string_view name) const {
    for (const Row& row : rows_)
      if (row.name == name) return &row.handler;
    return nullptr;
  }

  std::vector<PageCommand> declared() const {
    std::vector<PageCommand> out;
    out.reserve(rows_.size());
    for (const Row& row : rows_) out.push_back({row.name, row.grant});
    return out;
  }

 private:
  std::vector<Row> rows_;
};

}  // namespace kalmora::shell
