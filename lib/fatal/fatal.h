#pragma once
// Ends the process at once and abnormally, after a message on standard error.
// (std::abort may be redirected by a linked library to a crash of its own.)

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace kalmora {

[[noreturn]] inline void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
  _exit(134);
}

}  // namespace kalmora
