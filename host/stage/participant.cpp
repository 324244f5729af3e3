/*
 * Makes up a person's name, pictures and voice from an index alone, so the same index gives the
 * same person each time. Frame hands out pictures from two loops, one speaking and one listening,
 * which Film draws and encodes on first use. Hum computes the sound from the meeting's clock and
 * keeps no state.
 */
#include "host/stage/participant.h"

#include <array>
#include <cmath>
#include <numbers>

#include "host/stage/camera.h"

namespace host {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
// At 40 ms a frame, a loop lasts two seconds.
constexpr int kLoopFrames = 50;

constexpr double kLowestHertz = 220;
constexpr double kHertzApart = 55;
constexpr double kSpeakingLevel = 5000;
constexpr double kListeningLevel = 200;

struct cast_member_t {
  const char* name;
  colour_t wall, shirt, skin, hair;
};

constexpr std::array<cast_member_t, 7> kCast = {{
    {"Ada", 0xFFD9E4EC, 0xFFC8553D, 0xFFF1C6A7, 0xFF5B3A29},
    {"Bruno", 0xFFE9DFCB, 0xFF2D6A8F, 0xFF9C6644, 0xFF1F1A17},
    {"Chiara", 0xFFD5E5D0, 0xFF6B4E9B, 0xFFE0AC84, 0xFFB5651D},
    {"Dev", 0xFFEBD7DC, 0xFF2E8B6F, 0xFFB98058, 0xFF2B2118},
    {"Elif", 0xFFDCD9EE, 0xFFD19A2A, 0xFFEBBE9B, 0xFF3A2A22},
    {"Femi", 0xFFCFE6E6, 0xFFB23A62, 0xFF7A4B32, 0xFF151210},
    {"Greta", 0xFFEFE6C8, 0xFF40566E, 0xFFF5D2B8, 0xFFD8B45A},
}};

// The cast repeats after seven people, so index 7 looks like index 0.
const cast_member_t& CastAs(int index) { return kCast[index % kCast.size()]; }

}  // namespace

std::string participant_t::Name() const {
  // Tells people with the same part apart by number: index 0 is "Ada", index 7 is "Ada 2" and
  // index 14 is "Ada 3".
  const size_t namesakes = index_ / kCast.size();
  std::string name = CastAs(index_).name;
  if (namesakes > 0) name.append(" ").append(std::to_string(namesakes + 1));
  return name;
}

picture_t participant_t::Label() const {
  constexpr colour_t kSmoke = 0xB0000000;
  constexpr int32_t kLetterHeight = 14;
  constexpr int32_t kMargin = 8;
  // Clearing the lowest bit rounds down to an even width. "Ada" measures 3 * 5.8 * 14 / 6 = 40.6,
  // which becomes 40 and makes a label of 56 x 30.
  const int32_t text_width = static_cast<int32_t>(picture_t::TextWidth(Name(), kLetterHeight)) & ~1;
  picture_t label(text_width + 2 * kMargin, kLetterHeight + 2 * kMargin, kSmoke);
  label.Text(Name(), {kMargin + 2, kMargin}, kLetterHeight, kWhite);
  return label;
}

// The figures in the two drawings are places and sizes on the 640 x 360 picture.
picture_t participant_t::DrawPortrait(double phase, bool speaking) const {
  constexpr colour_t kSky = 0xFFA9D3F0;
  constexpr colour_t kLips = 0xFF7A2E2E;
  const cast_member_t& person = CastAs(index_);
  picture_t picture(kWidth, kHeight, person.wall);
  // Even indexes have the window on the left and odd ones on the right, each 40 pixels from the
  // edge.
  const int32_t window = index_ % 2 == 0 ? 40 : 470;
  picture.Fill({window, 40, 130, 150}, kWhite);
  for (const int32_t pane : {8, 69}) picture.Fill({window + pane, 48, 53, 134}, kSky);

  // The head sways once and nods twice per loop. Whole numbers of swings let the last frame lead
  // back into the first. Adding the index shifts the sway, so that people do not move in step.
  const spot_t head = {320 + 10 * std::sin(kTurn * phase + index_),
                       160 + 4 * std::sin(2 * kTurn * phase)};
  // Later shapes cover earlier ones, so the order counts: shirt, neck, hair, face over the hair,
  // then eyes and mouth.
  picture.Stroke({270, 350}, {370, 350}, 90, person.shirt);
  picture.Stroke(head, {320, 256}, 26, person.skin);
  picture.Disc({head.x, head.y - 16}, 74, person.hair);
  picture.Stroke(head, {head.x, head.y + 14}, 62, person.skin);
  for (const double side : {-23, 23}) picture.Disc({head.x + side, head.y - 2}, 6, kInk);
  // A speaking mouth opens and closes seven times per loop, with a radius between 3 and 11.
  const double mouth = speaking ? 7 + 4 * std::sin(7 * kTurn * phase) : 2.5;
  picture.Stroke({head.x - 11, head.y + 40}, {head.x + 11, head.y + 40}, mouth, kLips);
  return picture;
}

picture_t participant_t::DrawAvatar() const {
  picture_t picture(kWidth, kHeight, kInk);
  picture.Disc({320, 180}, 100, CastAs(index_).shirt);
  picture.Text(Name().substr(0, 1), {292, 135}, 90, kWhite);
  return picture;
}

std::vector<video_frame_t> participant_t::Film(bool speaking) const {
  video_side_info_t side = {
      .channel = Channel(), .flags = QTN_VIDEO_KEY_FRAME, .width = kWidth, .height = kHeight};
  // An avatar does not move, so its loop is a single picture.
  if (look_ == Look::kAvatar) return {{QTN_MEDIA_AVATAR, side, DrawAvatar().Bitmap()}};

  // Each loop gets an encoder of its own, so both begin with a key frame.
  camera_t camera(kWidth, kHeight);
  std::vector<video_frame_t> frames;
  for (int frame = 0; frame < kLoopFrames; ++frame) {
    const picture_t portrait = DrawPortrait(static_cast<double>(frame) / kLoopFrames, speaking);
    frames.push_back({QTN_MEDIA_H264, side, camera.Encode(portrait)});
    // Only the first frame of the loop is a key frame, and the flag has to say the same as the
    // coded data.
    side.flags = 0;
  }
  return frames;
}

video_frame_t* participant_t::Frame(int64_t number, bool speaking) {
  if (look_ == Look::kAvatar && number > 0) return nullptr;
  std::vector<video_frame_t>& loop = speaking ? speaking_ : listening_;
  if (loop.empty()) loop = Film(speaking);
  // Frame 50 is the key frame at index 0 again, so the loop can repeat without a break in
  // decoding. The pointer leads into this participant's own loop, which is not filmed again.
  return &loop[number % loop.size()];
}

void participant_t::Hum(std::span<int16_t> pcm, int32_t sample_rate, int64_t time,
                        bool speaking) const {
  // Voices lie 55 Hz apart: index 0 hums at 220 Hz and index 4 at 440 Hz.
  const double hertz = kLowestHertz + kHertzApart * index_;
  const double level = speaking ? kSpeakingLevel : kListeningLevel;
  // Counts samples from the clock's zero, so that packets join without a click. A packet at 1000
  // ms starts at sample 48000 and holds 480, and the one at 1010 ms starts at 48480.
  double position = static_cast<double>(time) * sample_rate / 1000;
  for (int16_t& sample : pcm) {
    sample = static_cast<int16_t>(level * std::sin(kTurn * hertz * position++ / sample_rate));
  }
}

}  // namespace host
