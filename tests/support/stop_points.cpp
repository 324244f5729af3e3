/*
 * Counts the calls that remove or rename a file and can kill the process just before a chosen one.
 * The linker's wrap option sends such calls to the `__wrap_` functions, which take a step and then
 * go on to the `__real_` ones.
 */
#include "tests/support/stop_points.h"

#include <csignal>

#include <atomic>

namespace qTarnel {
namespace {

// A step is counted before it is compared, so the first is 1 and none ever equals 0.
constexpr int kNever = 0;

std::atomic<int> steps{0};
std::atomic<int> kill_at{kNever};

void TakeStep() {
  const int step = ++steps;
  // SIGKILL cannot be caught, so no destructor or exit handler tidies up the folder.
  if (step == kill_at.load()) std::raise(SIGKILL);
}

}  // namespace

void CountFileSteps() {
  // Cleared before the count restarts, or a call on another thread could reach the old target.
  kill_at = kNever;
  steps = 0;
}

int FileStepsCounted() { return steps; }

void KillAtFileStep(int step) {
  steps = 0;
  kill_at = step;
}

extern "C" int __real_unlink(const char* path);
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __real_renameat2(int from_folder, const char* from, int to_folder, const char* to,
                                unsigned int flags);

extern "C" int __wrap_unlink(const char* path) {
  TakeStep();
  return __real_unlink(path);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  TakeStep();
  return __real_rename(from, to);
}

extern "C" int __wrap_renameat2(int from_folder, const char* from, int to_folder, const char* to,
                                unsigned int flags) {
  TakeStep();
  return __real_renameat2(from_folder, from, to_folder, to, flags);
}

}  // namespace qTarnel
