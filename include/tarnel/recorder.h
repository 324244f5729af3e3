// The recorder: writes a live meeting into the raw files of a recording folder.
//
//   Set the callback, the folder and the name; Start; AddChannel for each video stream;
//   PushSample for every buffer, Set for every event, and Poll on a timer; Pause, Resume; Stop.
//
// Every call copies what it needs before it returns. The host may call from several threads, but
// pushes samples from one at a time.
#pragma once

#include "tarnel/callbacks.h"
#include "tarnel/common.h"
#include "tarnel/layouts.h"
#include "tarnel/meeting_events.h"
#include "tarnel/result.h"
#include "tarnel/samples.h"

enum qtnStartFlag : uint32_t {
  QTN_START_PAUSED = 0x1,
  // Opens with a segment-start marker, so that the converter carries on with the folder's last
  // output file. Without it, each Start begins a new one.
  QTN_START_SEGMENT_MARK = 0x2,
  QTN_START_SEPARATE_AUDIO = 0x4,  // also record each participant's own audio
  QTN_START_RESUME = 0x10,         // set by Resume
  QTN_STOP_FOR_PAUSE = 0x1009,     // a whole value, which Pause gives to Stop
};

struct qtnStartInfo {
  int64_t time;
  uint32_t flags;  // qtnStartFlag
  uint32_t reserved;
};
static_assert(sizeof(qtnStartInfo) == 16 && offsetof(qtnStartInfo, flags) == 8);

// Ids marked * may come before Start: the last record of each is kept, and takes the start time.
enum qtnRecordSetId : int32_t {
  QTN_RECORD_SET_CALLBACK = 3,             // qtnIMsgCallBack
  QTN_RECORD_SET_FOLDER = 4,               // qtnPathInfo: an existing folder
  QTN_RECORD_SET_CHANNEL_INFO = 5,         // qtnChannelInfo *: its area is a camera's size
  QTN_RECORD_SET_EXTRA_CHANNELS = 6,       // int32_t: room for this many channels beyond 16
  QTN_RECORD_SET_LAYOUT = 8,               // qtnChannelEntry
  QTN_RECORD_SET_AVATAR = 9,               // qtnSampleInfo: shown for avatar samples without data
  QTN_RECORD_SET_NAME = 10,                // qtnPathInfo: goes in front of every file name
  QTN_RECORD_SET_MEETING_INFO = 12,        // qtnMeetingInfo *
  QTN_RECORD_SET_CHANNEL_TABLE = 13,       // qtnChannelTable
  QTN_RECORD_SET_OWN_CHANNEL = 14,         // qtnChannelInfo: the recording user's channel
  QTN_RECORD_SET_STICKY_SAMPLES = 15,      // qtnSampleTable: pushed now and at every Resume
  QTN_RECORD_SET_BACKGROUND = 16,          // qtnBackSplashPic *
  QTN_RECORD_SET_NO_BACKGROUND = 17,       // qtnBackSplashPic *
  QTN_RECORD_SET_FLASH_DETECT = 18,        // qtnFlashDetectInfo *
  QTN_RECORD_SET_VIDEO_TRANSPARENCY = 19,  // qtnVideoTransparencyInfo *
  QTN_RECORD_SET_VIDEO_MASK = 20,          // qtnVideoMaskInfo
  QTN_RECORD_SET_USER_INFO = 201,          // qtnUserInfo
  QTN_RECORD_SET_USER_INFO_ENDED = 202,    // qtnUserInfo: takes away the picture of its kind
  QTN_RECORD_SET_OPTIONS = 206,            // qtnRecordOptions, for the next Start
  QTN_RECORD_SET_CAPTION = 207,            // qtnCaptionInfo, only while running
  QTN_RECORD_SET_CTRL_INFO = 211,          // qtnCtrlInfo *
};

enum qtnRecordGetId : int32_t {
  QTN_RECORD_GET_HAS_AVATAR = 9,          // qtnChannelQuery
  QTN_RECORD_GET_IDS = 21,                // qtnIdRequest
  QTN_RECORD_GET_HAS_NAME_PICTURE = 201,  // qtnChannelQuery, about QTN_USER_PLACED_LABEL
};

enum qtnRecordOption : uint32_t {
  QTN_OPTION_DATE_TIME = 0x8,     // draw the date and time, in the given time zone
  QTN_OPTION_MARK = 0x80,         // compose every frame, and encode with the variant records
  QTN_OPTION_SHARE_ONLY = 0x100,  // no cameras while a screen is shared
  QTN_OPTION_SHARE_BESIDE_VIDEO = 0x200,  // cameras beside a shared screen, never over it
};

struct qtnRecordOptions {
  uint32_t flags;             // qtnRecordOption
  int32_t time_zone_minutes;  // east of UTC, -720 to 840
};
static_assert(sizeof(qtnRecordOptions) == 8);

struct qtnChannelQuery {
  uint32_t answer;  // receives 1 or 0
  int32_t channel;
  uint32_t meeting;
};
static_assert(sizeof(qtnChannelQuery) == 12);

enum qtnIdOperation : uint32_t {
  QTN_IDS_ALLOCATE = 0,  // replaces the owner's earlier ids
  QTN_IDS_RELEASE = 1,
};

// Channel ids from -257 to -1024, for streams that have none of their own.
struct qtnIdRequest {
  uint32_t operation;  // qtnIdOperation
  int32_t owner;
  int64_t count;
  int32_t* ids;  // receives `count` ids
};
static_assert(sizeof(qtnIdRequest) == 24 && offsetof(qtnIdRequest, count) == 8 &&
              offsetof(qtnIdRequest, ids) == 16);

// The payload of QTN_MSG_STATUS from the recorder.
struct record_status_t {
  uint32_t code;  // 0, the failure of a write, or 613 when less than 400 MiB is free
  uint32_t reserved[3];
};
static_assert(sizeof(record_status_t) == 16);

class qtnIMediaRecord {
 public:
  virtual ~qtnIMediaRecord() = default;

  // Opens the raw files, appending when the folder already holds them. Fails with kind 155 when no
  // folder was set, 117 or 151 when a raw file cannot be created, 121 when it cannot be written,
  // and 177 when another recorder, in this process or another, records into the folder under the
  // same name.
  virtual uint32_t Start(qtnStartInfo* info) = 0;
  // Writes what is queued, closes the raw files and tags them. Fails when any of that failed: 121
  // or 157 when a write failed, 151 when the tag file cannot be opened.
  virtual uint32_t Stop(qtnStartInfo* info) = 0;
  // The time between a Pause and its Resume is left out of the converted files.
  virtual uint32_t Pause(qtnStartInfo* info) = 0;
  virtual uint32_t Resume(qtnStartInfo* info) = 0;

  // A video stream is added after each Start and before its first sample. Audio needs no channel.
  virtual uint32_t AddChannel(qtnChannelInfo* channel) = 0;
  virtual uint32_t CloseChannel(qtnChannelInfo* channel) = 0;

  // While recording, sends the callback a report text and a record_status_t at most every 30 s.
  virtual uint32_t Poll() = 0;

  // Copies and queues the sample, and never waits for the disk. Fails with kind 171 for a channel
  // that was not added or found no room, or a type of QTN_MEDIA_OTHER that names no stream; 167
  // for a type outside qtnMediaType; 166 for a packet of sound longer than a second; 170 when its
  // queue is full. Does nothing unless recording.
  virtual uint32_t PushSample(qtnSampleInfo* sample) = 0;

  // Unknown ids and null values are ignored. Fails when the value is refused: kind 155 for a
  // folder that does not exist, 165 for a layout or channel table without its tiles, 168 for an
  // empty sample table, 118 when memory for a picture runs out, and 170 when a queue is full.
  virtual uint32_t Set(int32_t id, void* value) = 0;
  virtual uint32_t Get(int32_t id, void* value) = 0;
  virtual uint32_t Reserved() = 0;
};
