#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

#include "tarnel/result.h"

namespace host {

// One sentence that says what happened and what to do, with Tarnel's code after it.
class failure_t : public std::runtime_error {
 public:
  // `attempt` is what could not be done, as in "convert /meetings/monday".
  failure_t(const std::string& attempt, const std::string& reason);
  failure_t(const std::string& attempt, qTarnel::result_t result);
  // With a reason of the caller's in place of the one that the kind gives.
  failure_t(const std::string& attempt, const std::string& reason, qTarnel::result_t result);
};

// What the system says of an error, to go on a sentence: "file name too long".
std::string ReasonOf(const std::error_code& error);

inline void Check(qTarnel::result_t result, const std::string& attempt) {
  if (qTarnel::Failed(result)) throw failure_t(attempt, result);
}

}  // namespace host
