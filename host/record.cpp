// The script of the made-up meeting.
#include "host/record.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "host/failure.h"
#include "host/interrupt.h"
#include "host/progress.h"
#include "host/recording.h"
#include "host/stage/participant.h"
#include "host/stage/slide.h"

namespace host {
namespace {

constexpr int64_t kPacketMs = 10;
constexpr int64_t kFrameMs = 40;
// A new slide every fifth frame of 40 ms makes one every 200 ms.
constexpr int64_t kFramesPerScreen = 5;
constexpr int64_t kPauseMs = 5000;
constexpr int64_t kLongestCaptionMs = 3000;
constexpr int kScenes = 6;

// The first participant's second stream.
constexpr int32_t kScreenChannel = QTN_CHANNELS_PER_PARTICIPANT + 1;
constexpr qtnRect kThumbnail = {0, 0, 224, 126};
constexpr size_t kMostThumbnails = 5;

// Plays a fixed script of six scenes into a recording. Two counters run side by side: frame_
// counts the pictures of the whole meeting and decides when a scene ends, while the recording's
// clock stamps what is pushed. PushSound moves the clock during a scene, and the break in Hold
// moves it without touching frame_.
class meeting_t {
 public:
  meeting_t(recording_t& recording, const record_options_t& options)
      : recording_(recording),
        frames_(options.seconds * kMsPerSecond / kFrameMs),
        progress_("Recording into " + options.folder) {
    for (int i = 0; i < options.participants; ++i) {
      // The last participant has no camera and shows an avatar instead, which also goes for a
      // meeting of one.
      people_.emplace_back(i, i + 1 < options.participants ? Look::kCamera : Look::kAvatar);
    }
  }

  void Hold() {
    recording_.Start();
    // People join after Start and before the first layout, which refers to their channels.
    for (participant_t& person : people_) Join(person);

    ShowSpeaker(0);
    Play(0, "Good morning, everyone. Let's begin.");
    ShowSpeaker(1);
    Play(1, "Morning! The release is ready on my side.");
    ShowGallery();
    Play(2, "Same here. Shall we take a short break?");

    recording_.Pause();
    // Moves the clock but not frame_, so the break takes nothing from the scenes' share of the
    // frames.
    recording_.Advance(kPauseMs);
    recording_.Resume();
    Play(3, "And we're back. The break was not recorded.");

    ShareScreen();
    Play(0, "These are the figures for the year.");
    Play(0, "As you can see, every quarter beat the last.");
    recording_.Stop();
  }

 private:
  void Join(participant_t& person) {
    recording_.AddChannel(person.Channel(), QTN_MEDIA_H264);
    const picture_t label = person.Label();
    recording_.SetName(person.Channel(), person.Name(), label.Bitmap(), label.Bounds());
  }

  static qtnChannelInfo TileOf(const participant_t& person) {
    return {.type = QTN_MEDIA_H264, .channel = person.Channel(), .area = kThumbnail};
  }

  void ShowSpeaker(size_t index) {
    recording_.SetLayout(QTN_LAYOUT_SPEAKER, {TileOf(people_[index])});
  }

  void ShowGallery() {
    std::vector<qtnChannelInfo> tiles;
    for (const participant_t& person : people_) tiles.push_back(TileOf(person));
    recording_.SetLayout(QTN_LAYOUT_GALLERY, tiles);
  }

  void ShareScreen() {
    recording_.AddChannel(kScreenChannel, QTN_MEDIA_SHARE);
    std::vector<qtnChannelInfo> tiles = {{.type = QTN_MEDIA_SHARE, .channel = kScreenChannel}};
    for (size_t i = 0; i < std::min(people_.size(), kMostThumbnails); ++i) {
      tiles.push_back(TileOf(people_[i]));
      // Stacks the thumbnails in a column: the third one (i = 2) starts at y = 2 * 126 = 252.
      tiles.back().area.y = static_cast<int32_t>(i) * kThumbnail.height;
    }
    recording_.SetLayout(QTN_LAYOUT_SHARE_THUMBNAILS, tiles);
    // From this frame on, Play also pushes the screen and the cursor.
    first_shared_frame_ = frame_;
  }

  // Every scene starts its streams with a key frame, as a client must after a pause.
  void Play(size_t speaker_index, const std::string& words) {
    const participant_t& speaker = people_[speaker_index % people_.size()];
    // Takes the scene's end from the total rather than adding up equal lengths, so rounding does
    // not pile up: with 100 frames the scenes end at 16, 33, 50, 66, 83 and 100. This needs Hold
    // to call Play exactly kScenes times. After an interruption the loops are skipped, and Hold
    // still gets to Stop.
    const int64_t length = frames_ * ++scene_ / kScenes - frame_;
    for (int64_t frame = 0; frame < length && !Interrupted(); ++frame) {
      // The caption comes in one frame after the scene starts and is gone one frame before it
      // ends. A scene of 50 frames shows it for 48 * 40 = 1920 ms, one of 100 frames for the full
      // 3000 ms.
      if (frame == 1) {
        recording_.AddCaption(speaker.Name() + ": " + words,
                              std::min((length - 2) * kFrameMs, kLongestCaptionMs));
      }
      PushPictures(speaker, frame);
      if (frame_ >= first_shared_frame_) PushScreen();
      // Waits once per frame, after the pictures and before the sound moves the clock on.
      recording_.LetWriterCatchUp();
      // Four packets of 10 ms carry the clock over the 40 ms of one frame.
      for (int64_t ms = 0; ms < kFrameMs; ms += kPacketMs) PushSound(speaker);
      recording_.Poll();
      progress_.Show(static_cast<int>(++frame_ * 100 / frames_));
    }
  }

  void PushPictures(const participant_t& speaker, int64_t frame) {
    for (participant_t& person : people_) {
      // A null picture means that there is nothing new to send, as for an avatar after its first
      // frame.
      if (video_frame_t* picture = person.Frame(frame, &person == &speaker)) {
        recording_.PushVideo(picture->type, picture->side, picture->data);
      }
    }
  }

  void PushScreen() {
    const int64_t shown = frame_ - first_shared_frame_;
    // Runs from 0 to just under 1. The divisor is above 0, because frame_ is still below frames_
    // here and has reached first_shared_frame_.
    const double progress = static_cast<double>(shown) / (frames_ - first_shared_frame_);
    if (shown % kFramesPerScreen == 0) {
      bytes_t screen = DrawSlide(progress).I420();
      recording_.PushScreen(kScreenChannel, kSlideWidth, kSlideHeight, screen);
    }
    // Unlike the slide, the cursor is sent with every frame, so it moves smoothly over a picture
    // that changes less often.
    bytes_t cursor = DrawCursor().Bgra();
    recording_.PushCursor(kScreenChannel, CursorRect(progress), cursor);
  }

  void PushSound(const participant_t& speaker) {
    using packet_t = std::array<int16_t, kSampleRate * kPacketMs / kMsPerSecond>;
    // One packet holds 48000 * 10 / 1000 = 480 samples.
    std::vector<packet_t> voices(people_.size());
    packet_t mixed = {};
    for (size_t i = 0; i < people_.size(); ++i) {
      people_[i].Hum(voices[i], kSampleRate, recording_.Now(), &people_[i] == &speaker);
      // The sum must fit into 16 bits. One speaker at 5000 and six listeners at 200 reach at most
      // 6200, far below 32767.
      std::ranges::transform(mixed, voices[i], mixed.begin(), std::plus());
    }
    recording_.PushAudio(QTN_MIXED_AUDIO, mixed);
    for (size_t i = 0; i < people_.size(); ++i) {
      recording_.PushAudio(people_[i].Channel(), voices[i]);
    }
    // Moved last, so that the mix and the single voices carry the same time.
    recording_.Advance(kPacketMs);
  }

  recording_t& recording_;
  const int64_t frames_;
  progress_t progress_;
  std::vector<participant_t> people_;
  int scene_ = 0;
  int64_t frame_ = 0;
  // Keeps the test in Play false until ShareScreen sets a real frame.
  int64_t first_shared_frame_ = INT64_MAX;
};

}  // namespace

bool Record(const module_t& module, const record_options_t& options) {
  CheckName(options.name, "record into " + options.folder);
  const std::filesystem::path folder = PrepareFolder(options.folder);
  std::error_code unknown;
  // With an error code, exists does not throw: if the check itself fails, the answer is false and
  // the recording goes ahead.
  if (std::filesystem::exists(MediaFile(folder, options.name), unknown)) {
    throw failure_t("record into " + folder.string(),
                    "it already holds a recording, so convert that first or give another --name");
  }
  recording_t recording(module, folder, options.name, options.participants);
  // The meeting is a temporary, so its progress bar ends its line before the message below is
  // printed.
  meeting_t(recording, options).Hold();
  if (!Interrupted()) return true;
  std::cout << "Stopped early: " << folder.string() << " holds the meeting so far.\n";
  return false;
}

}  // namespace host
