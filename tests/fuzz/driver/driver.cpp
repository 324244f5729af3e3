// Lets libFuzzer run the target that TARNEL_FUZZ_TARGET names, after writing its seeds into the
// folder TARNEL_FUZZ_SEEDS, if that is set. scripts/fuzz is the usual way in.
#include <cstdlib>
#include <iostream>

#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

const fuzz_target_t* FindTarget(const char* name) {
  for (const fuzz_target_t* target : kFuzzTargets) {
    if (name != nullptr && target->name == name) return target;
  }
  std::cerr << "Set TARNEL_FUZZ_TARGET to one of:";
  for (const fuzz_target_t* target : kFuzzTargets) std::cerr << ' ' << target->name;
  std::cerr << '\n';
  std::exit(EXIT_FAILURE);
}

const fuzz_target_t& ChosenTarget() {
  static const fuzz_target_t* const target = FindTarget(std::getenv("TARNEL_FUZZ_TARGET"));
  return *target;
}

void WriteSeeds(const fuzz_target_t& target, const std::string& folder) {
  int number = 0;
  for (const std::string& seed : target.make_seeds()) {
    WriteFile(folder + "/seed-" + std::to_string(++number), seed);
  }
}

}  // namespace
}  // namespace qTarnel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const qTarnel::fuzz_target_t& target = qTarnel::ChosenTarget();
  if (const char* folder = std::getenv("TARNEL_FUZZ_SEEDS")) qTarnel::WriteSeeds(target, folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qTarnel::ChosenTarget().run({data, size});
  return 0;
}
