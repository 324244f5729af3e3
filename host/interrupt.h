// Ctrl-C asks the running command to stop cleanly; a second one ends the program at once.
#pragma once

#include <csignal>

namespace host {

inline constexpr int kInterruptedStatus = 128 + SIGINT;
inline volatile std::sig_atomic_t interrupted = 0;

inline bool Interrupted() { return interrupted != 0; }

inline void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = [](int) { interrupted = 1; };
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace host
