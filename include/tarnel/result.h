// Every operation answers with a 32-bit result. Its low half is the kind of outcome; its high
// half is the site, a fixed number that tells apart the places that report the same kind.
#pragma once

#include <cstdint>

namespace qTarnel {

using result_t = uint32_t;

enum class Kind : uint16_t {
  // Successes.
  kOk = 0,
  kNeedMoreInput = 2,
  kEndOfInput = 3,
  kSegmentEnd = 4,
  kNothingToDo = 5,
  kSegmentStart = 6,

  // Failures.
  kNotAvailable = 100,  // unknown id or state, wrong port direction
  kUnsupportedTrack = 101,
  kAlreadyInitialised = 108,
  kAlreadyStarted = 109,
  kConnectionFault = 110,
  kNotReady = 111,
  kNoBuffer = 116,
  kCreateFailed = 117,
  kOutOfMemory = 118,
  kOutOfPictureMemory = 119,
  kIoError = 121,
  kLogRotationFailed = 148,
  kEndOfData = 149,
  kReservedRecord = 150,
  kNotOpen = 151,  // a file could not be opened, or a folder not be created
  kBadFraming = 153,
  kSkip = 154,
  kBadPath = 155,
  kFileMissing = 156,
  kMp4IoError = 157,
  kBadBox = 158,
  kBadIndex = 164,  // or another bad argument
  kNullPointer = 165,
  kBadSize = 166,
  kWrongType = 167,
  kBadArgument = 168,  // or a missing entry
  kNotFound = 169,
  kQueueFull = 170,
  kUnknownChannel = 171,
  kNoFreeId = 173,
  kTagMismatch = 174,
  kNoMachineId = 175,
  kDamagedRecording = 176,  // the raw files do not read back whole
  kFolderInUse = 177,       // another recorder is writing into the folder
  kBoxTooLarge = 229,
  kNoVideoConfig = 230,
  kBadAudioConfig = 231,
  kNoPreference = 356,
  kThreadFailed = 357,
  kNoCodecModule = 358,
  kAacFailed = 359,
  kDecoderFailed = 360,
  kEncoderFailed = 361,
  kVppFailed = 362,
  kFetchFailed = 377,  // plus the fetch mode

  // Statuses, reported without a site.
  kLowDiskSpace = 613,
  kRawFilesMissing = 614,
  kVerificationFailed = 622,

  // Stalls, which appear only in the ";E=" field of the recorder's report text.
  kAudioBacklog = 614,
  kAudioStalled = 618,
  kVideoStalled = 619,
  kShareStalled = 620,
};

constexpr Kind KindOf(result_t result) { return static_cast<Kind>(result & 0xFFFF); }
constexpr bool Succeeded(result_t result) { return KindOf(result) < Kind::kNotAvailable; }
constexpr bool Failed(result_t result) { return !Succeeded(result); }

}  // namespace qTarnel
