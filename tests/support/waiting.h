#pragma once

#include <chrono>

#include "foundation/thread.h"

namespace qTarnel {

// Waits for a condition. The limit only turns a hang into a failure, so it is generous.
template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition&& holds,
                             std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    SleepMs(1);
  }
  return true;
}

}  // namespace qTarnel
