#pragma once

#include <stdexcept>
#include <string>

#include "tarnel/result.h"

namespace host {

// One sentence that says what happened and what to do, with Tarnel's code after it.
class failure_t : public std::runtime_error {
 public:
  // `attempt` is what could not be done, as in "convert /meetings/monday".
  failure_t(const std::string& attempt, const std::string& reason);
  failure_t(const std::string& attempt, qTarnel::result_t result);
};

inline void Check(qTarnel::result_t result, const std::string& attempt) {
  if (qTarnel::Failed(result)) throw failure_t(attempt, result);
}

}  // namespace host
