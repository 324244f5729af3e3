// The input is the movie box of a checkpoint, from which an interrupted file is carried on and
// closed. It is also put to the box-order check, as if it were a finished file.
#include "foundation/file_tool.h"
#include "mp4/box/mp4_root.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

constexpr uint32_t kTimescale = 30000;
constexpr uint32_t kSampleRate = 32000;
// Both the length of the interrupted file and the end of its data, so that the two agree when it
// is resumed.
constexpr int64_t kInterruptedSize = 400;

// A sequence parameter set, a picture parameter set and a slice, each after its length.
constexpr uint8_t kKeyFrame[] = {0, 0, 0, 7, 0x67, 0x42, 0xC0, 0x0A, 0xDA, 0x7A, 0x10,  //
                                 0, 0, 0, 4, 0x68, 0xCE, 0x0F, 0xC8,                    //
                                 0, 0, 0, 3, 0x65, 0x88, 0x84};
constexpr uint8_t kSoundFrame[] = {0x21, 0x10, 0x04};

result_t WritePicture(IMp4File& movie, bool checkpoint) {
  IMp4VideoSample* picture = nullptr;
  QTN_RETURN_IF_FAILED(movie.AddVideoTrack(picture, {16, 16}));
  picture->SetData(kKeyFrame);
  // 30000 / 25 = 1200 ticks, a twenty-fifth of a second.
  picture->SetDuration(kTimescale / 25);
  picture->SetSync(true);
  picture->SetConfig(true);
  picture->SetCheckpoint(checkpoint);
  return movie.WriteVideoSample(*picture);
}

result_t WriteSound(IMp4File& movie) {
  constexpr uint32_t kMpeg4Audio = 0x40;
  constexpr uint32_t kLowComplexity = 2;
  // In MPEG-4 audio, index 5 means 32000 Hz, so it has to change along with kSampleRate.
  constexpr uint32_t kSampleRateIndex = 5;
  IMp4AudioSample* sound = nullptr;
  QTN_RETURN_IF_FAILED(movie.AddAudioTrack(sound, kSampleRate));
  sound->SetData(kSoundFrame);
  sound->SetObjectType(kMpeg4Audio);
  sound->SetAudioObjectType(kLowComplexity);
  sound->SetSamplingFrequencyIndex(kSampleRateIndex);
  sound->SetChannelConfig(1);
  return movie.WriteAudioSample(*sound);
}

bool Run(bytes_t input) {
  const std::string side_path = ScratchFile("movie", input);
  // The result is dropped, since the input may be anything. Only a crash would matter here.
  file_tool_t::check_mp4(side_path);

  const std::string path = ScratchFile("video.mp4", std::vector<uint8_t>(kInterruptedSize));
  io64_write_t file(path, WriteMode::kAppend);
  std::unique_ptr<IMp4File> movie;
  const resume_info_t resume = {{.data_end = kInterruptedSize}, side_path};
  if (Failed(CMp4Root::Create(movie, file, kTimescale, resume, MoviePlace::kFirst))) return false;

  // The picture is tried only if the sound was taken. Whatever the outcome, the movie is closed
  // below and must have its boxes in order, even when a sample was refused.
  const bool written = Succeeded(WriteSound(*movie)) && Succeeded(WritePicture(*movie, true));
  if (Failed(movie->Close()) || Failed(file.Close())) return false;
  Require(Succeeded(file_tool_t::check_mp4(path)), "a closed file has its boxes in order");
  return written;
}

std::vector<std::string> MakeSeeds() {
  const std::string side_path = ScratchFile("movie");
  // Declared before the movie that writes to it, so that it is destroyed after it.
  io64_write_t file(ScratchFile("video.mp4"), WriteMode::kReplace);
  std::unique_ptr<IMp4File> movie;
  CMp4Root::Create(movie, file, kTimescale, {.side_path = side_path}, MoviePlace::kFirst);
  WritePicture(*movie, false);
  WriteSound(*movie);
  // Only this last picture asks for a checkpoint, so the saved movie box already covers both
  // tracks. The movie is then left unclosed, as an interruption would leave it.
  WritePicture(*movie, true);
  return {ReadFile(side_path)};
}

}  // namespace

const fuzz_target_t kMp4Target = {"mp4", Run, MakeSeeds};

}  // namespace qTarnel
