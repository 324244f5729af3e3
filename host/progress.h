#pragma once

#include <chrono>
#include <string>

namespace host {

// A bar that redraws itself on a terminal, and a line for every tenth anywhere else.
class progress_t {
 public:
  explicit progress_t(std::string title);
  ~progress_t();

  void Show(int percent);
  // How long the percentage has stayed the same.
  std::chrono::steady_clock::duration Standstill() const;

 private:
  const std::string title_;
  const bool on_terminal_;
  int shown_ = 0;
  std::chrono::steady_clock::time_point changed_ = std::chrono::steady_clock::now();
};

}  // namespace host
