// The converter: turns recording folders into MP4, M4A and WebVTT files on a thread of its own.
//
//   Set(QTN_CONVERT_SET_CALLBACK) and any options, AddTask, Init,
//   Poll about once a second until the percentage is 100 or the result a failure, Uninit.
//
// Queued folders are converted one after another, in the order of their paths, and one that fails
// does not stop the next. A report is about one folder, and its percentage never falls.
//
// Converters take turns at a recording, also across processes: one waits without a report while
// another converts it. Raw files that a recorder has open are never removed.
//
// A folder has ended exactly when a report says 100 % or carries a failure. By then its files are
// closed and its raw files removed or kept:
//   100 %, result 0    every output file has its final name. Should the conversion have logged an
//                      error, such as a damaged record, the raw files are kept;
//   100 %, a failure   the recording was read to its end, but something is missing from the output;
//   less, a failure    the folder was refused, or the conversion broke off.
// A failure always keeps the raw files, and is the last that is heard of its folder. No ending is
// lost: when several folders end between two polls, the next polls report them one each, in order.
// A success is repeated until there is another folder to report on.
//
// With QTN_CONVERT_SET_REPORT_FILES, before a report, a poll sends QTN_MSG_OUTPUT_FILE once for
// each file of that folder that got its final name since the last report: the MP4, M4A and WebVTT
// files and the participants' files. No other file in the output folder is the conversion's,
// whoever else writes there.
#pragma once

#include "tarnel/callbacks.h"
#include "tarnel/common.h"
#include "tarnel/result.h"

enum qtnConvertSetId : int32_t {
  QTN_CONVERT_SET_RESERVED = 2,             // accepted and ignored
  QTN_CONVERT_SET_CALLBACK = 3,             // qtnIMsgCallBack
  QTN_CONVERT_SET_KEEP_RAW_FILES = 208,     // int32_t: non-zero keeps them after a clean run
  QTN_CONVERT_SET_SKIP_VERIFICATION = 209,  // int32_t: non-zero, until the next Uninit
  QTN_CONVERT_SET_NAME_SUFFIX = 212,        // qtnPathInfo: goes after each output file's number
  QTN_CONVERT_SET_MERGE_IDENTITIES = 214,   // int32_t: non-zero joins channels of one user id
  QTN_CONVERT_SET_REPORT_FILES = 215,       // int32_t: non-zero sends QTN_MSG_OUTPUT_FILE
};

enum qtnConvertGetId : int32_t {
  // Says in the qtnPathInfo whether its folder is converted, and answers with the video's path.
  // It knows a folder as converted only by the files of earlier versions: a single output file
  // "Quex-<the folder's name>.mp4", or a playlist "playback.m3u" or "quex.m3u" whose files all
  // exist, answered as "quex_0.mp4". The files that conversions make now, "video1.mp4" and the
  // rest, count for nothing: such a folder reads as ready (0) while it holds raw files, and as
  // neither (-1, 614) once they are gone.
  QTN_CONVERT_GET_FOLDER_STATE = 7,
};

// Accepted by AddTask; has no effect on the conversion.
struct qtnTaskOption {
  uint32_t flags;
  int32_t value;
};
static_assert(sizeof(qtnTaskOption) == 8);

inline constexpr uint32_t QTN_TASK_HAS_VALUE = 0x8;
inline constexpr qtnTaskOption QTN_DEFAULT_TASK_OPTION = {5, -1};

// The payload of QTN_MSG_STATUS from the converter.
struct convert_status_t {
  name_record_t path;  // the recording folder
  int32_t percent;     // 100 only once every file of the folder is closed
  uint32_t result;     // 0, or a failure such as 613, 614 or 622; each is reported once
  uint32_t count;      // 0
  uint32_t reserved;
  name_record_t video_name;  // the first MP4 file, without its folder
  name_record_t audio_name;  // the first M4A file
};
static_assert(sizeof(convert_status_t) == 3112 && offsetof(convert_status_t, percent) == 1032 &&
              offsetof(convert_status_t, video_name) == 1048 &&
              offsetof(convert_status_t, audio_name) == 2080);

class qtnITarnel {
 public:
  virtual ~qtnITarnel() = default;

  // Starts converting the queued folders, and those queued meanwhile. To convert more once the last
  // has reached 100 %, call Uninit and Init again.
  virtual uint32_t Init() = 0;
  // Stops any conversion, which keeps its raw files and reports no ending, and empties the queue.
  virtual uint32_t Uninit() = 0;

  // Queues a folder, unless it is queued already. `name` is the one that the recording was given,
  // if any. A null or empty folder or output folder stands for the one of the AddTask before, so
  // give the output folder each time. Fails with kind 155, and changes nothing, when either folder
  // does not exist, or is left out with none before it.
  virtual uint32_t AddTask(qtnTaskOption* option, qtnPathInfo* folder, qtnPathInfo* name,
                           qtnPathInfo* output_folder) = 0;
  // Queues an unnamed recording, to be converted into its own folder.
  virtual uint32_t AddTask(qtnPathInfo* folder) = 0;
  // Takes a folder, named with its final '/', out of the queue unless its turn has come.
  virtual uint32_t RemoveTask(qtnPathInfo* folder) = 0;

  // Sends the callback a convert_status_t: at most once a second between Init and Uninit, and at
  // most every 30 seconds otherwise.
  virtual uint32_t Poll() = 0;

  virtual uint32_t Set(int32_t id, void* value) = 0;
  virtual uint32_t Reserved() = 0;
  // `answer` may be null. The record it receives is the converter's, valid until the next call.
  virtual uint32_t Get(int32_t id, qtnPathInfo* info, name_record_t** answer) = 0;
};
