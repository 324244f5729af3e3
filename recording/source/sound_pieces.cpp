/*
 * Cuts packets of PCM into pieces of 10 ms. A packet that is close to a whole number of pieces is
 * divided evenly; sound of other lengths is gathered in a remainder that lasts from call to call
 * and gives up a piece whenever it holds enough. Pieces are views of the packet's bytes or of
 * joined_, so they must be used, through SampleOf for instance, before the next Cut and while the
 * packet lives.
 */
#include "recording/source/sound_pieces.h"

#include <cmath>

namespace qTarnel {
namespace {

// A remainder that the next packet begins further from is followed by missing sound, which a
// conversion fills in: it ends where it is.
constexpr int64_t kLongestLullMs = 40;

// Less than a millisecond is no device's packet.
bool IsScrap(int64_t frames, pcm_format_t format) {
  return frames * kMsPerSecond < format.sample_rate;
}

}  // namespace

// Gives 0 for a length that is not near a whole number of packets, which sends the caller to its
// carrying path. At 48000 Hz, 960 frames are 2 packets, while 200 round to none.
int64_t PacketsIn(int64_t frames, uint32_t sample_rate) {
  const double packet_frames = static_cast<double>(sample_rate) / kPacketsPerSecond;
  const int64_t packets = std::llround(static_cast<double>(frames) / packet_frames);
  if (packets < 1) return 0;
  const double nominal = static_cast<double>(packets) * packet_frames;
  return std::abs(static_cast<double>(frames) - nominal) <= nominal * kLargestDeviceDrift ? packets
                                                                                          : 0;
}

int64_t packet_count_t::Add(int64_t frames, pcm_format_t format) {
  if (format != format_) carried_ = 0;
  format_ = format;
  const int64_t packets = PacketsIn(frames, format.sample_rate);
  if (packets > 0) return packets;
  if (IsScrap(frames, format)) return 1;
  const int64_t hundredths = carried_ + frames * kPacketsPerSecond;
  // The carry is in hundredths of a frame. Packets of 200 frames at 48000 Hz add 20000 each: the
  // first two count as 0, the third reaches 60000, counts as 1 and leaves 12000.
  carried_ = hundredths % format.sample_rate;
  return hundredths / format.sample_rate;
}

const std::vector<sound_piece_t>& sound_pieces_t::Cut(bytes_t pcm, pcm_format_t format,
                                                      int64_t time) {
  pieces_.clear();
  joined_.clear();
  if (format != format_) {
    // Too short to hear, and its format can no longer be recorded before what follows.
    remainder_.clear();
    hundredths_ = 0;
    format_ = format;
  }
  const int64_t frames = std::ssize(pcm) / format.BytesPerFrame();
  const int64_t packets = PacketsIn(frames, format.sample_rate);
  // A scrap becomes one piece of its own, even when empty, and leaves a waiting remainder
  // untouched.
  if (IsScrap(frames, format) || (packets > 0 && remainder_.empty())) {
    CutEvenly(pcm, std::max<int64_t>(packets, 1), time);
  } else if (packets > 0) {
    // The remainder is older sound, so its piece must come before those of this packet.
    EndRemainder();
    CutEvenly(pcm, packets, time);
  } else {
    Join(pcm, time);
  }
  return pieces_;
}

void sound_pieces_t::CutEvenly(bytes_t pcm, int64_t packets, int64_t time) {
  const int64_t frames = std::ssize(pcm) / format_.BytesPerFrame();
  int64_t from = 0;
  for (int64_t packet = 1; packet <= packets; ++packet) {
    // The last piece also takes a frame's odd bytes, as the whole packet would have.
    const int64_t to =
        packet < packets ? packet * frames / packets * format_.BytesPerFrame() : std::ssize(pcm);
    // Multiplying before dividing spreads the odd frames: 961 frames in two packets give 480 and
    // 481. The times still step by a full 10 ms.
    pieces_.push_back({pcm.subspan(from, to - from), time + (packet - 1) * kAudioPacketMs});
    from = to;
  }
}

void sound_pieces_t::Join(bytes_t pcm, int64_t time) {
  if (!remainder_.empty() && time > RemainderEnd() + kLongestLullMs) EndRemainder();
  // Only the start of a remainder takes a stamp; the pieces after it are timed by counting on from
  // there.
  if (remainder_.empty()) remainder_time_ = time;
  remainder_.insert(remainder_.end(), pcm.begin(), pcm.end());
  // The length is worked out anew for each piece, since TakePiece changes hundredths_ and with it
  // the next length.
  while (std::ssize(remainder_) >= PieceFrames() * format_.BytesPerFrame()) {
    const int64_t length = PieceFrames() * format_.BytesPerFrame();
    TakePiece(length);
  }
}

void sound_pieces_t::EndRemainder() {
  if (remainder_.empty()) return;
  const int64_t length = PieceFrames() * format_.BytesPerFrame();
  // Silence fills the last piece up to its full length.
  if (std::ssize(remainder_) < length) remainder_.resize(length, 0);
  TakePiece(length);
  remainder_.clear();
}

void sound_pieces_t::TakePiece(int64_t length) {
  // The bytes are copied out because the erase below shifts what the remainder holds.
  std::vector<uint8_t>& piece =
      joined_.emplace_back(remainder_.begin(), remainder_.begin() + length);
  pieces_.push_back({piece, remainder_time_});
  remainder_.erase(remainder_.begin(), remainder_.begin() + length);
  remainder_time_ += kAudioPacketMs;
  hundredths_ = (hundredths_ + format_.sample_rate) % kPacketsPerSecond;
}

// Carries the fraction of a frame between pieces. At 11025 Hz the lengths run 110, 110, 110, 111,
// which makes 441 frames in 40 ms.
int64_t sound_pieces_t::PieceFrames() const {
  return (hundredths_ + format_.sample_rate) / kPacketsPerSecond;
}

int64_t sound_pieces_t::RemainderEnd() const {
  const int64_t frames = std::ssize(remainder_) / format_.BytesPerFrame();
  return remainder_time_ + frames * kMsPerSecond / format_.sample_rate;
}

sample_t& sound_pieces_t::SampleOf(sample_t& packet, const sound_piece_t& piece) {
  // A packet that was not divided goes on as it is, with its own stamp.
  if (piece.pcm.data() == packet.Payload().data() && piece.pcm.size() == packet.GetLength()) {
    return packet;
  }
  piece_sample_.SetBuffer(
      WritableBytesAt(const_cast<uint8_t*>(piece.pcm.data()), piece.pcm.size()));
  piece_sample_.SetSideData(kSideData, packet.SideBytes());
  piece_sample_.SetMediaType(packet.GetMediaType());
  // The piece has its own time, but time2 stays the packet's. Every call refills the same sample,
  // so the one returned before must be finished with by then.
  piece_sample_.SetTimes({piece.time, packet.GetTimes().time2});
  piece_sample_.SetInfo(packet.GetInfo());
  piece_sample_.SetFlags(packet.GetFlags());
  return piece_sample_;
}

// Drops the held sound without making a piece of it.
void sound_pieces_t::Reset() {
  remainder_.clear();
  hundredths_ = 0;
}

}  // namespace qTarnel
