/*
 * Gives the fuzz targets their shared means: a check that aborts, so that the fuzzer sees a broken
 * promise as a crash, and a codec module and scratch folder that are each set up once and reused
 * between inputs.
 */
#include "tests/fuzz/fuzz_target.h"

#include <cstdlib>
#include <iostream>

#include "tests/support/files.h"

namespace qTarnel {

void Require(bool kept, const char* promise) {
  if (kept) return;
  std::cerr << "broken promise: " << promise << '\n';
  std::abort();
}

const qpk_lib_t& CodecModule() {
  static qpk_lib_t lib;
  if (!lib.IsLoaded()) lib.Load(TraceSink::kWithhold);
  Require(lib.IsLoaded(), "the codec module lies beside this program");
  return lib;
}

std::string ScratchFile(std::string_view name, bytes_t contents) {
  static const temp_folder_t folder;
  WriteFile(folder / name, AsText(contents));
  // A name used again overwrites the file of the previous input.
  return folder / name;
}

}  // namespace qTarnel
