// The MP4 writer. Media goes into the file as it comes; only the tables and one chunk of each track
// stay in memory. A finished file is:
//
//   ftyp | free, with the user data | moov | mdat      or, with the movie last, ... | mdat | moov
#pragma once

#include <memory>
#include <optional>

#include "mp4/box/movie_box.h"
#include "mp4/box/mp4_file.h"

namespace qTarnel {

enum class MoviePlace {
  kLast,
  kFirst,  // plays while it downloads; closing moves all the media to make room
};

class CMp4Root final : public IMp4File {
 public:
  // `file` must outlive the result, and its owner closes it. To resume, it is the interrupted
  // file, opened without emptying it.
  static result_t Create(std::unique_ptr<IMp4File>& out, io64_write_t& file, uint32_t timescale,
                         const resume_info_t& resume, MoviePlace movie_place);

  result_t AddVideoTrack(IMp4VideoSample*& out, extent_t size) override;
  result_t AddAudioTrack(IMp4AudioSample*& out, uint32_t sample_rate) override;
  result_t WriteVideoSample(IMp4VideoSample& sample) override;
  result_t WriteAudioSample(IMp4AudioSample& sample) override;
  result_t Close() override;
  resume_point_t GetResumeInfo() const override { return resume_point_; }
  result_t WriteUserData(bytes_t data) override;
  uint64_t GetMediaDataSize() const override { return accepted_bytes_; }

 private:
  CMp4Root(io64_write_t& file, uint32_t timescale, MoviePlace movie_place);

  template <typename Form, typename... Arguments>
  Form* AddForm(Arguments... arguments);
  bool WriteAt(int64_t position, bytes_t bytes);
  result_t WriteHeader();
  result_t WriteSampleImpl(const CMp4Sample& sample);
  result_t WriteMoov();
  result_t WriteMdatHeader();

  // In checkpoints.cpp.
  result_t OpenSideFile(const resume_info_t& resume);
  result_t ResumeFromMoov(const std::string& side_path, int64_t movie_position);
  result_t Checkpoint();

  io64_write_t& file_;
  const MoviePlace movie_place_;
  CMp4MovieBox movie_;
  media_data_t media_data_;
  uint64_t accepted_bytes_ = 0;  // the media data and the pending chunks
  size_t user_data_used_ = 0;
  std::vector<std::unique_ptr<IMp4Sample>> forms_;

  std::optional<io64_write_t> side_file_;  // the movie box of each checkpoint, one after another
  resume_point_t resume_point_;
};

}  // namespace qTarnel
