// How the recorder drives the live-recording node, and what it hears back.
#pragma once

#include <array>
#include <cstdint>

#include "pipeline/channel_key.h"
#include "tarnel/recorder.h"

namespace qTarnel {

// Settings for the next engine. The stores are borrowed.
inline constexpr uint32_t QTN_PARAM_CHANNEL_STORE = 0x6000000f;   // channel_info_mgr_t
inline constexpr uint32_t QTN_PARAM_CAPTION_STORE = 0x60000010;   // caption_store_t
inline constexpr uint32_t QTN_PARAM_SEPARATE_AUDIO = 0x60000011;  // uint32_t: 1 for on
inline constexpr uint32_t QTN_PARAM_RESOURCE_MGR = 0x60000016;    // resource_mgr_t

// Makes the engine, or marks a resume in the one that is open.
inline constexpr uint32_t QTN_PARAM_REC_OPEN = 0x60000004;  // open_block_t

// Commands and questions for the engine; without one they are ignored.
inline constexpr uint32_t QTN_PARAM_CHANNEL_INFO = 0x60000005;        // qtnChannelInfo
inline constexpr uint32_t QTN_PARAM_ADD_CHANNEL = 0x60000006;         // qtnChannelInfo
inline constexpr uint32_t QTN_PARAM_CLOSE_CHANNEL = 0x60000007;       // qtnChannelInfo
inline constexpr uint32_t QTN_PARAM_CHANNEL_TABLE = 0x60000008;       // qtnChannelTable
inline constexpr uint32_t QTN_PARAM_PICTURE_SET = 0x60000009;         // qtnSampleInfo
inline constexpr uint32_t QTN_PARAM_PICTURE_HAS = 0x6000000a;         // qtnChannelQuery
inline constexpr uint32_t QTN_PARAM_TIME_MARK = 0x6000000c;           // time_mark_t
inline constexpr uint32_t QTN_PARAM_MEETING_INFO = 0x6000000d;        // qtnMeetingInfo
inline constexpr uint32_t QTN_PARAM_START_MARK = 0x60000012;          // start_mark_t
inline constexpr uint32_t QTN_PARAM_CTRL_INFO = 0x60000014;           // qtnCtrlInfo
inline constexpr uint32_t QTN_PARAM_FLAG_QUERY = 0x60000015;          // qtnChannelQuery
inline constexpr uint32_t QTN_PARAM_FLASH_DETECT = 0x60000017;        // qtnFlashDetectInfo
inline constexpr uint32_t QTN_PARAM_VIDEO_TRANSPARENCY = 0x60000018;  // qtnVideoTransparencyInfo
inline constexpr uint32_t QTN_PARAM_BACKSPLASH = 0x60000019;          // qtnBackSplashPic

struct open_block_t {
  int32_t marker_type = 0;  // a start marker, or anything else for a new segment
  int32_t extra_slots = 0;
  int64_t time = 0;
};

struct start_mark_t {
  int64_t time = 0;
  qtnRecordOptions options = {};
};

struct time_mark_t {
  int64_t time = 0;
  uint32_t flags = 0;      // qtnStartFlag, or kClockSetBackMark
  int64_t wall_clock = 0;  // seconds since 1970; 0 at a pause
  uint32_t step_ms = 0;    // with kClockSetBackMark
};

// Sent to the message sink before each status. Its argument is the record_stats_t itself.
inline constexpr uint32_t QTN_MSG_RECORD_STATS = 0x70000008;

// What one engine has been given and has written.
struct record_stats_t {
  struct samples_in_t {
    uint32_t video = 0;
    uint32_t audio = 0;
    uint32_t separate_audio = 0;
    uint32_t unknown = 0;  // dropped because their channel was not added
    channel_key_t last_unknown = {0, 0};
  };

  // The channel that last had a shared screen's frame; all 0 when there was none.
  struct share_t {
    channel_key_t key = {0, 0};
    uint32_t count = 0;
    uint32_t type = 0;
    uint32_t flags = 0;  // every qtnVideoFlag seen
    int64_t added = 0;
    int64_t first = 0;
    int64_t last = 0;
    int32_t width = 0;
    int32_t height = 0;
  };

  struct layouts_t {
    static constexpr size_t kKeptTiles = 8;

    uint32_t tables_in = 0;
    int32_t table_count = 0;  // of the last table's entries
    // The last entry, and its first tiles.
    uint32_t entry_word = 0;
    uint32_t entry_code = 0;
    int32_t entry_count = 0;
    int64_t entry_time = 0;
    std::array<qtnChannelInfo, kKeptTiles> tiles = {};
  };

  struct written_t {
    int64_t file_mib = 0;  // the media file's size
    int64_t last_time = 0;
    int64_t last_audio_time = 0;
    uint32_t video = 0;
    uint32_t audio = 0;
    uint32_t separate_audio = 0;
    uint32_t commands = 0;
  };

  samples_in_t in;
  share_t share;
  layouts_t layouts;
  written_t out;
};

}  // namespace qTarnel
