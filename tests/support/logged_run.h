#pragma once

#include <memory>

#include "foundation/log.h"

namespace qTarnel {

// Stands in for a conversion run, so that the code under test has somewhere to log. `ReadLogs`
// gives the lines.
class logged_run_t {
 public:
  bool HasError() const { return logger_->Has(LogFlag::kError); }

 private:
  const std::shared_ptr<task_logger_t> logger_ = std::make_shared<task_logger_t>();
  const current_logger_scope_t scope_{logger_};
};

}  // namespace qTarnel
