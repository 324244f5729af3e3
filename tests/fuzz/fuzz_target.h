// The readers of bytes that Tarnel can't trust, each wrapped for a fuzzer. scripts/fuzz runs them.
// An input that broke one goes into findings/<target>/, named for the fault, once that is mended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytes.h"
#include "video/bridge/qpk_lib.h"

namespace qTarnel {

struct fuzz_target_t {
  std::string_view name;
  // Says whether the reader accepted the input, and aborts when it breaks a promise.
  bool (*run)(bytes_t input);
  // Sound inputs, for the fuzzer to start from.
  std::vector<std::string> (*make_seeds)();
};

extern const fuzz_target_t kRecordsTarget;
extern const fuzz_target_t kIndexTarget;
extern const fuzz_target_t kTagsTarget;
extern const fuzz_target_t kBitmapsTarget;
extern const fuzz_target_t kMp4Target;
extern const fuzz_target_t kStreamsTarget;

inline constexpr const fuzz_target_t* kFuzzTargets[] = {
    &kRecordsTarget, &kIndexTarget, &kTagsTarget, &kBitmapsTarget, &kMp4Target, &kStreamsTarget};

// Aborts, naming the promise, unless it is kept.
void Require(bool kept, const char* promise);

// Loaded once a process, from beside this program.
const qpk_lib_t& CodecModule();

// Writes a file into a folder that lasts as long as the process, and gives its path.
std::string ScratchFile(std::string_view name, bytes_t contents = {});

}  // namespace qTarnel
