#include "recording/writer/raw_files.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <future>

#include "foundation/file_tool.h"
#include "recording/format/record_header.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

TEST(RawFiles, AStartWaitsForAConverterThatRemovesTheFilesAndBeginsNewOnes) {
  const temp_folder_t folder;
  const folder_settings_t settings = {.output_folder = folder.Path()};
  const std::string media = folder / std::string(kMediaFileName);
  raw_files_t earlier;
  ASSERT_EQ(earlier.Open(settings, SeparateAudio::kOff, {.time = 1}), kOk);
  ASSERT_EQ(earlier.Close(), kOk);

  auto converter = std::make_unique<file_lock_t>(media);
  ASSERT_TRUE(converter->TryLockShared());
  raw_files_t files;
  std::future<result_t> opened = std::async(std::launch::async, [&] {
    return files.Open(settings, SeparateAudio::kOff, {.marker_type = kResumeMarker, .time = 2});
  });
  file_tool_t::clean_record_files(folder.Path());
  converter.reset();

  EXPECT_EQ(opened.get(), kOk);
  // The header block and a segment-end marker, as in a new file.
  EXPECT_EQ(std::filesystem::file_size(media), kHeaderBlockSize + 56);
  EXPECT_EQ(files.Close(), kOk);
}

}  // namespace
}  // namespace qTarnel
