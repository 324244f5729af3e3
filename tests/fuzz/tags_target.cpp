// The input is a tag file. A raw file is checked against it, and then another recording in the
// same folder adds its line.
#include "foundation/folder_settings.h"
#include "recording/format/verification.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

// The prefix holds a colon, which is also the character that ends the name in a tag line such as
// the seed's, so the other file's line tests how names are split from fields.
constexpr std::string_view kOtherPrefix = "Standup 10:30_";

std::string RawFile(std::string_view prefix) {
  constexpr size_t kSize = 3000;
  return ScratchFile(std::string(prefix).append(kMediaFileName),
                     TextBytes(std::string(kSize, 'r')));
}

void AddLine(const std::string& tag_path, const std::string& raw_path) {
  verify_record_t tags;
  tags.Open(tag_path);
  Require(Succeeded(tags.Append(raw_path)), "a line can be added");
}

// A file that fails to load is not verified, and either failure gives false.
bool Verifies(const std::string& tag_path, const std::string& raw_path) {
  verify_check_t tags;
  return Succeeded(tags.Load(tag_path)) && Succeeded(tags.Verify(raw_path));
}

bool Run(bytes_t input) {
  static const std::string raw_path = RawFile("");
  static const std::string other_path = RawFile(kOtherPrefix);
  const std::string tag_path = ScratchFile(kTagFileName, input);
  const bool accepted = Verifies(tag_path, raw_path);

  // An input that holds the prefix may already have a line of its own for the other file, so the
  // promise below is asked just of inputs without it.
  if (AsText(input).find(kOtherPrefix) == std::string_view::npos) {
    AddLine(tag_path, other_path);
    Require(Verifies(tag_path, other_path), "the lines of others cannot spoil a new one");
  }
  return accepted;
}

std::vector<std::string> MakeSeeds() {
  // Append runs over a hand-written line here, as it does in Run over the input's bytes.
  const std::string tag_path = ScratchFile(
      kTagFileName, TextBytes("kelvoro_01.quex: ver=1, len=1024, status=0, tag=00ff\r\n"));
  AddLine(tag_path, RawFile(""));
  return {ReadFile(tag_path)};
}

}  // namespace

const fuzz_target_t kTagsTarget = {"tags", Run, MakeSeeds};

}  // namespace qTarnel
