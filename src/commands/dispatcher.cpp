#include "commands/dispatcher.h"

#include "commands/command_table.h"
#include "threads/main_thread.h"
#include "threads/task_runtime.h"
#include "tivra/script_thread.h"
#include "tivra/tivra.h"

namespace kalmora {
namespace {

void run_and_answer(const shell::AppHandle& app, const CommandRow& row, shell::Invocation& inv) {
  CommandResult result = row.body(CommandCall{app, inv.payload, row.name.data()});
  if (result)
    inv.responder.resolve(std::move(result).value());
  else
    inv.responder.reject_text(result.error());
}

}  // namespace

bool invoke_handler(const shell::AppHandle& app, shell::Invocation inv) {
  shell::main_thread::assert_current(__func__);
  for (const CommandRow& row : command_table()) {
    if (row.name != inv.command) continue;
    if (row.run == Run::Direct) {
      run_and_answer(app, row, inv);
    } else if (row.run == Run::Script) {
      // Answered by the script thread once the evaluation ends.
      shell::Responder responder = inv.responder;
      if (!post_to_script_thread([app, &row, inv = std::move(inv)]() mutable {
            run_and_answer(app, row, inv);
            tivra_tidy();  // after the answer is on its way
          })) {
        responder.reject_text(kTivraBusy);
      }
    } else {
      // The invocation moves into the task, which answers when it ends.
      shell::tasks::spawn(
          [app, &row, inv = std::move(inv)]() mutable { run_and_answer(app, row, inv); });
    }
    return true;
  }
  return false;
}

}  // namespace kalmora
