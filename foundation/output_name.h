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
// Of a file while it is written, after its final name.
inline constexpr std::string_view kTemporaryExtension = ".tmp";

std::string TemporaryPath(const std::string& path);

class output_name_t {
 public:
  // The file name for a number.
  using rule_t = std::function<std::string(uint32_t number)>;
  // The paths of the files that a number stands for, this one's own among them. The first takes its
  // name last, once the others have theirs.
  using group_t = std::function<std::vector<std::string>(uint32_t number)>;

  // Numbers from `first` on. A number is free only when every file of its group is free too.
  output_name_t(std::string folder, rule_t rule, uint32_t first, group_t group = {});
  // A name without a number, so either free or not.
  explicit output_name_t(std::string path);

  const std::string& Path() const { return path_; }
  uint32_t Number() const { return number_; }
  // The path without its extension.
  std::string Stem() const;
  // Whether the file or one of its group exists, or another file of the group is being written.
  bool IsTaken() const;
  // Removes what a writer that is gone left under this number: the ".tmp" files of its group and,
  // when the group's first has no name, the files of the group that were named before it.
  void TakeOverAbandoned() const;
  // To the next number. False when there is none.
  bool MoveOn();

 private:
  std::vector<std::string> Group() const;

  std::string folder_;
  rule_t rule_;
  uint32_t number_ = 0;
  uint32_t last_ = 0;  // that is tried
  group_t group_;
  std::string path_;
};

// A video and its captions, which take the video's own name.
std::string CaptionsPath(const std::string& video_path);
output_name_t::group_t VideoAndCaptions(std::string folder, output_name_t::rule_t rule);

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

// Removes a ".tmp" whose writer is gone; true when it did.
bool TakeOverIfAbandoned(const std::string& temporary_path);

// Gives the file at `from` the name, or the next one that is free, and never replaces a file.
bool MoveToFreeName(const std::string& from, output_name_t& name);

}  // namespace qTarnel
