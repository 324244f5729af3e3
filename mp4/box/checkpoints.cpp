// Saving the movie into a side file while the file is written, and going on from there later.
#include "mp4/box/mp4_root.h"

namespace qTarnel {

result_t CMp4Root::OpenSideFile(const resume_info_t& resume) {
  resume_point_ = resume.point;
  // An end of 0 means that there is nothing to resume, so the movie starts empty.
  if (resume.point.data_end != 0) {
    QTN_RETURN_IF_FAILED(ResumeFromMoov(resume.side_path, resume.point.movie_position));
    QTN_RETURN_IF_FAILED(media_data_.ResumeAt(resume.point.data_end));
    accepted_bytes_ = media_data_.Size();
  }
  // Appending keeps the movies saved earlier, among them the one that the current resume point
  // refers to.
  side_file_.emplace(resume.side_path, WriteMode::kAppend);
  return side_file_->IsOpen() ? kOk : Result(0x4B, Kind::kNotOpen);
}

result_t CMp4Root::ResumeFromMoov(const std::string& side_path, int64_t movie_position) {
  constexpr int64_t kSizeFieldLength = sizeof(uint32_t);
  io64_read_t side(side_path);
  if (!side.IsOpen()) return Result(0x154, Kind::kNotOpen);
  const int64_t side_size = side.Size();
  // At least a box's size field must fit after the position: a side file of 100 bytes allows 0 to
  // 96, and one below 4 bytes allows none.
  if (movie_position < 0 || movie_position > side_size - kSizeFieldLength) {
    return Result(0x155, Kind::kSkip);
  }

  std::vector<uint8_t> saved(side_size - movie_position);
  if (!side.SeekTo(movie_position) || Failed(side.Read(saved))) {
    return Result(0x15E, Kind::kMp4IoError);
  }
  return movie_.Parse(saved);
}

// A failure leaves the previous checkpoint in force.
result_t CMp4Root::Checkpoint() {
  if (!side_file_) return kOk;
  // Taken before the write, because the side file's position is then where this movie will begin.
  // The point takes effect only once the write has succeeded.
  const resume_point_t point = {media_data_.End(), side_file_->Tell()};
  if (Failed(side_file_->Write(movie_.Serialize(), Flushing::kNow))) {
    return Result(0x179, Kind::kMp4IoError);
  }
  resume_point_ = point;
  return kOk;
}

}  // namespace qTarnel
