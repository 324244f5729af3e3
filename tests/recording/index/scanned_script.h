/*
 * Lets a test write an event file in memory and ask the index about it. The events gather in the
 * base class, Scan() writes them to a temporary folder and indexes them, and the accessors scan on
 * first use. Events added after that are not seen unless Scan() is called again.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "recording/format/record_header.h"
#include "recording/index/record_index.h"
#include "tests/support/event_script.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"

namespace qTarnel {

// An event file that opens at time 1000, and its index. Unless the test takes the log, the scan
// must leave none.
class scanned_script_t : public event_script_t {
 public:
  scanned_script_t() { Marker(kSegmentEndMarker, 1000); }
  ~scanned_script_t() {
    if (!log_taken_) {
      EXPECT_FALSE(run_.HasError()) << ReadLogs();
    }
  }

  // The file is opened into file_ first, as the index is built on it, and the option is handed
  // over before the scan starts.
  result_t Scan(uint32_t identity_option = 0) {
    WriteFile(folder_ / "events", bytes);
    index_.emplace(file_.emplace(folder_ / "events"), VersionLevel(kFormatVersion));
    index_->SetIdentityOption(identity_option);
    return index_->Scan();
  }

  // These scan first, when that has not been done.
  record_index_t& Index() {
    if (!index_) {
      EXPECT_EQ(Scan(), kOk);
    }
    return *index_;
  }
  segment_t& Segment() { return *Index().CurrentSegment(); }
  // Hands back a copy, so the result does not depend on the local pointer.
  index_record_t At(int64_t time) {
    layout_ptr_t layout;
    EXPECT_EQ(Index().GetLayoutAt(time, layout), kOk);
    return *layout;
  }
  std::string Log() {
    // Scans first so that the log holds what the scan wrote. Taking the log also turns off the
    // check in the destructor.
    Index();
    log_taken_ = true;
    return ReadLogs();
  }

 private:
  const logged_run_t run_;
  const temp_folder_t folder_;
  std::optional<io_read_t> file_;
  std::optional<record_index_t> index_;
  bool log_taken_ = false;
};

inline constexpr int32_t kScreen = 9 * QTN_CHANNELS_PER_PARTICIPANT + 2;

inline std::vector<qtnChannelInfo> ScreenAnd(std::vector<qtnChannelInfo> cameras,
                                             uint32_t flags = 0, rect_t area = {0, 0, 1280, 720}) {
  // The screen goes in front, so tests find it at entry 0 and the cameras from entry 1.
  cameras.insert(cameras.begin(),
                 {.type = QTN_MEDIA_SHARE, .channel = kScreen, .flags = flags, .area = area});
  return cameras;
}

}  // namespace qTarnel
