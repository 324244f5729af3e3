// The interface through which one MP4 or M4A file is written, by one thread. `CMp4Root` makes it.
#pragma once

#include <string>

#include "foundation/bytes.h"
#include "foundation/geometry.h"
#include "foundation/result.h"

namespace qTarnel {

// A form that the file hands out for a track, and owns. Fill it in, write it, and use it again for
// the next sample; nothing is checked before it is written.
class IMp4Sample {
 public:
  virtual ~IMp4Sample() = default;

  // Borrowed until the write returns.
  virtual void SetData(bytes_t data) = 0;
  // From now on the data is not copied, and stays borrowed until its chunk is written.
  virtual void SetNoCopy() = 0;
  // All earlier samples go into the file before this one, and the movie into the side file.
  virtual void SetCheckpoint(bool checkpoint) = 0;
};

// Its data is H.264 NAL units, each after a 4-byte big-endian length.
class IMp4VideoSample : public IMp4Sample {
 public:
  virtual void SetDimensions(extent_t size) = 0;
  // In the movie's timescale.
  virtual void SetDuration(uint32_t duration) = 0;
  virtual void SetSync(bool key_frame) = 0;
  // A track's first sample must have them.
  virtual void SetConfig(bool has_parameter_sets) = 0;
};

// Its data is one AAC frame without an ADTS header.
class IMp4AudioSample : public IMp4Sample {
 public:
  virtual void SetSampleRate(uint32_t rate) = 0;
  virtual void SetObjectType(uint32_t indication) = 0;
  virtual void SetAudioObjectType(uint32_t type) = 0;
  virtual void SetSamplingFrequencyIndex(uint32_t index) = 0;
  virtual void SetChannelConfig(uint32_t config) = 0;
};

// A checkpoint, from which writing can go on after an interruption.
struct resume_point_t {
  int64_t data_end = 0;        // the file's length then; 0 for none
  int64_t movie_position = 0;  // of the movie box in the side file
};

struct resume_info_t {
  resume_point_t point;
  std::string side_path;  // empty: checkpoints save nothing
};

// A sample that is refused leaves the file as it was. After media failed to reach the file, every
// later write fails, and so does `Close`.
class IMp4File {
 public:
  virtual ~IMp4File() = default;

  // Asking again changes the track that there is, and hands out another form for it.
  virtual result_t AddVideoTrack(IMp4VideoSample*& out, extent_t size) = 0;
  virtual result_t AddAudioTrack(IMp4AudioSample*& out, uint32_t sample_rate) = 0;
  virtual result_t WriteVideoSample(IMp4VideoSample& sample) = 0;
  virtual result_t WriteAudioSample(IMp4AudioSample& sample) = 0;
  // Completes the file; call it once, and last. Without it the file cannot be played.
  virtual result_t Close() = 0;
  virtual resume_point_t GetResumeInfo() const = 0;
  // Stores a block, after its 4-byte length, in the 128 spare bytes of the file's head.
  virtual result_t WriteUserData(bytes_t data) = 0;
  // The bytes of all samples accepted so far.
  virtual uint64_t GetMediaDataSize() const = 0;
};

}  // namespace qTarnel
