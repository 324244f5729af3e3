/*
 * Shows a percentage on standard output and uses the last value shown to decide whether a new one
 * needs printing. Show also notes when the value changed, and Standstill measures from that
 * moment.
 */
#include "host/progress.h"

#include <unistd.h>

#include <iostream>
#include <utility>

namespace host {
namespace {

constexpr int kBarWidth = 40;
constexpr int kPercentPerLine = 10;

}  // namespace

progress_t::progress_t(std::string title)
    : title_(std::move(title)), on_terminal_(isatty(STDOUT_FILENO) != 0) {}

progress_t::~progress_t() {
  // The bar is drawn without a line break, so its line is ended here once there is one.
  if (on_terminal_ && shown_ > 0) std::cout << std::endl;
}

void progress_t::Show(int percent) {
  // shown_ starts at 0, so a first call with 0 prints nothing.
  if (percent == shown_) return;
  if (on_terminal_) {
    if (shown_ == 0) std::cout << title_ << '\n';
    const int filled = percent * kBarWidth / 100;
    std::cout << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
              << percent << '%' << std::flush;
  } else if (percent / kPercentPerLine != shown_ / kPercentPerLine) {
    // Prints when the tens change: going from 19 to 20 does, from 20 to 29 does not.
    std::cout << title_ << ": " << percent << '%' << std::endl;
  }
  shown_ = percent;
  changed_ = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::duration progress_t::Standstill() const {
  return std::chrono::steady_clock::now() - changed_;
}

}  // namespace host
