// The names of output files. A file of an earlier meeting in the same folder may be the only copy
// of that meeting, so a new file never takes a name in use: it moves on to the next number. Names
// are only ever learnt to be free by claiming them in one step, so two muxers of one run, or two
// processes, can never end up with one name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file.h"
#include "foundation/file_lock.h"

namespace qTarnel {

// The extension of a video's captions, which take the video's own name.
inline constexpr std::string_view kCaptionsExtension = ".vtt";

class output_name_t {
 public:
  // The file name for a number.
  using rule_t = std::function<std::string(uint32_t number)>;

  // Numbers from `first` on. A number is free only when the files under the same name with the
  // `companions` extensions are free too.
  output_name_t(std::string folder, rule_t rule, uint32_t first,
                std::vector<std::string_view> companions = {});
  // A name without a number, so either free or not.
  explicit output_name_t(std::string path);

  const std::string& Path() const { return path_; }
  // The path without its extension.
  std::string Stem() const;
  // Whether the file or one of its companions exists.
  bool IsTaken() const;
  // To the next number. False when there is none.
  bool MoveOn();

 private:
  std::string folder_;
  rule_t rule_;
  uint32_t number_ = 0;
  uint32_t last_ = 0;  // that is tried
  std::vector<std::string_view> companions_;
  std::string path_;
};

// A file being written under its name plus ".tmp". Its lock, held until the file has its final
// name, tells every other writer that the ".tmp" is in use. The ".tmp" of a writer that is gone is
// taken over: no run could finish it, and the raw files outlast it.
struct claimed_file_t {
  std::unique_ptr<io64_write_t> stream;
  std::unique_ptr<file_lock_t> hold;
};

// Creates the name's ".tmp" as a new file, after moving on past every number in use. Nothing when
// the file cannot be created for some other reason, such as the name's length.
std::optional<claimed_file_t> CreateUnderFreeName(output_name_t& name);

// Gives the file at `from` the name, or the next one that is free, and never replaces a file.
bool MoveToFreeName(const std::string& from, output_name_t& name);

}  // namespace qTarnel
