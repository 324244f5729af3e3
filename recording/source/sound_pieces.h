// The recording counts sound in packets of 10 ms: a conversion places the meeting's sound, paces
// its pictures and lines up the participants' files by them. A host's packet of 20 ms taken for one
// of 10 would halve the pictures' speed, so a conversion cuts the host's packets into such pieces,
// and the recorder numbers the participants' sound by how many of them the meeting's sound holds.
//
// A packet that holds a whole number of 10 ms, give or take a device's drift, is cut into that
// many pieces of its own bytes, so that the drift correction still sees the drift and keeps the
// sound on its times. Any other (5 ms, or 512 frames at 48 kHz) is joined to its neighbours and cut
// afresh, into pieces of exactly 10 ms. Scraps of less than a millisecond are left as they come.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/clock.h"
#include "foundation/no_copy.h"
#include "pipeline/pcm_format.h"
#include "pipeline/sample.h"

namespace qTarnel {

struct sound_piece_t {
  bytes_t pcm;
  int64_t time;  // ms, of its first frame
};

// How many packets of 10 ms a packet of this many frames stands for, give or take a device's
// drift; 0 when it holds no whole number of them.
int64_t PacketsIn(int64_t frames, uint32_t sample_rate);

// Counts the packets of 10 ms that a stream of the host's packets stands for, as a conversion cuts
// them; a scrap counts as one.
class packet_count_t {
 public:
  // How many this packet completes.
  int64_t Add(int64_t frames, pcm_format_t format);

 private:
  pcm_format_t format_;
  int64_t carried_ = 0;  // frames, in hundredths, of a packet not yet whole
};

// One stream's cutting; it belongs to the thread that reads the stream.
class sound_pieces_t : no_copy {
 public:
  // The pieces that this packet completes, in order, valid until the next call. What is left
  // over waits for the next packet of the same format. A remainder that sound of another format
  // would follow, or that the next packet does not follow on, is lost or made whole with silence.
  const std::vector<sound_piece_t>& Cut(bytes_t pcm, pcm_format_t format, int64_t time);
  // A piece of this packet as a sample like it: the packet itself when the piece is all of it.
  // Valid until the next call, and as long as the packet.
  sample_t& SampleOf(sample_t& packet, const sound_piece_t& piece);
  // Forgets what is left over.
  void Reset();

 private:
  void CutEvenly(bytes_t pcm, int64_t packets, int64_t time);
  void Join(bytes_t pcm, int64_t time);
  // Makes the remainder a whole piece, with silence after it.
  void EndRemainder();
  void TakePiece(int64_t length);
  // The frames of the next piece of exactly 10 ms: at 11025 Hz they are not always as many.
  int64_t PieceFrames() const;
  int64_t RemainderEnd() const;

  pcm_format_t format_;
  std::vector<uint8_t> remainder_;  // frames that begin a piece
  int64_t remainder_time_ = 0;
  int64_t hundredths_ = 0;  // of a frame, carried from piece to piece
  // Joined pieces, each whole; `pieces_` points into them.
  std::vector<std::vector<uint8_t>> joined_;
  std::vector<sound_piece_t> pieces_;
  sample_t piece_sample_;  // borrows a piece's bytes
};

}  // namespace qTarnel
