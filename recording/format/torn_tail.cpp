#include "recording/format/torn_tail.h"

#include <algorithm>
#include <array>
#include <vector>

#include "recording/format/framing.h"
#include "recording/format/marker_search.h"

namespace qTarnel {
namespace {

constexpr int64_t kMarkerSize = sizeof(kBeginMarker);
constexpr int64_t kFirstLookBack = int64_t{1} << 20;

enum class Frame { kWhole, kTorn, kDamaged };

struct examined_t {
  Frame frame = Frame::kDamaged;
  int64_t end = 0;  // of a whole frame
};

// The last bytes of a raw file, from `Start()` to its end, and the frames that they hold.
class tail_t : no_copy {
 public:
  tail_t(const std::string& path, int64_t size, const frame_layout_t& layout)
      : file_(path), size_(size), start_(size), layout_(layout) {}

  int64_t Start() const { return start_; }

  // Reads the bytes from `start` on as well.
  result_t ReachBackTo(int64_t start) {
    if (start >= start_) return kOk;
    std::vector<uint8_t> earlier(start_ - start);
    if (!file_.SeekTo(start)) return Result(0x360, Kind::kIoError);
    QTN_RETURN_IF_FAILED(file_.Read(earlier));
    bytes_.insert(bytes_.begin(), earlier.begin(), earlier.end());
    start_ = start;
    return kOk;
  }

  // In the bytes at hand. A frame inside another's payload may seem to stand on its own, but the
  // further back a walk begins, the likelier it is to begin with a real frame, and to step over
  // such payloads by their lengths.
  std::optional<int64_t> FirstFrameStandingAlone() const { return FindFrameStandingAlone(start_); }
  std::optional<int64_t> FirstWholeFrame() const { return FindWholeFrame(start_); }

  // Where the frames from `anchor` on end, when the torn tail is cut off.
  int64_t EndOfLastFrame(int64_t anchor) const {
    int64_t end = anchor;
    for (int64_t position = anchor; position < size_;) {
      const examined_t frame = Examine(position);
      if (frame.frame == Frame::kWhole) {
        position = end = frame.end;
        continue;
      }
      // A header's claim holds against bytes that merely look like a frame; damage, against none.
      const std::optional<int64_t> next = frame.frame == Frame::kTorn
                                              ? FindFrameStandingAlone(position + 1)
                                              : FindWholeFrame(position + 1);
      if (!next) return end;
      position = *next;
    }
    return end;
  }

 private:
  int64_t HeadSize() const { return kMarkerSize + static_cast<int64_t>(layout_.header_size); }

  // Up to `count` bytes at `position`, fewer where the file ends first.
  bytes_t BytesAt(int64_t position, int64_t count) const {
    return bytes_t(bytes_).subspan(position - start_).first(std::min(count, size_ - position));
  }

  bool HasEndMarkerAt(int64_t position) const {
    return position >= start_ && position + kMarkerSize <= size_ &&
           LoadPrefix<uint32_t>(BytesAt(position, kMarkerSize)) == kEndMarker;
  }

  // A frame is torn when the file ends inside it, which only a crash or a full disk does.
  examined_t Examine(int64_t position) const {
    const bytes_t head = BytesAt(position, HeadSize());
    const bytes_t marker = BytesOf(kBeginMarker).first(std::min<size_t>(head.size(), kMarkerSize));
    if (!std::ranges::equal(head.first(marker.size()), marker)) return {};
    if (std::ssize(head) < HeadSize()) return {.frame = Frame::kTorn};

    const std::optional<frame_body_t> body = layout_.body_size(head.subspan(kMarkerSize));
    if (!body) return {};
    bool is_torn = false;
    for (const uint64_t length : {body->padded, body->unpadded}) {
      const int64_t end = position + HeadSize() + static_cast<int64_t>(length) + kMarkerSize;
      if (end > size_) {
        is_torn = true;
      } else if (HasEndMarkerAt(end - kMarkerSize)) {
        return {.frame = Frame::kWhole, .end = end};
      }
    }
    return {.frame = is_torn ? Frame::kTorn : Frame::kDamaged};
  }

  bool StandsAlone(int64_t position) const {
    return (position == layout_.first_frame || HasEndMarkerAt(position - kMarkerSize)) &&
           Examine(position).frame == Frame::kWhole;
  }

  std::optional<int64_t> FindFrom(int64_t from) const {
    const std::optional<size_t> found = FindBeginMarker(bytes_, from - start_);
    return found ? std::optional(start_ + static_cast<int64_t>(*found)) : std::nullopt;
  }

  std::optional<int64_t> FindWholeFrame(int64_t from) const {
    std::optional<int64_t> found = FindFrom(from);
    while (found && Examine(*found).frame != Frame::kWhole) found = FindFrom(*found + 1);
    return found;
  }

  std::optional<int64_t> FindFrameStandingAlone(int64_t from) const {
    std::optional<int64_t> found = FindFrom(from);
    while (found && !StandsAlone(*found)) found = FindFrom(*found + 1);
    return found;
  }

  io64_read_t file_;
  const int64_t size_;
  int64_t start_;
  const frame_layout_t layout_;
  std::vector<uint8_t> bytes_;  // from `start_` to the end
};

// Where the frames end, walked from the first one that stands on its own in the last MiB, or
// further back; none within the bound. That frame may be bytes in a long frame's payload that look
// like one, and a walk from there would end before that frame does. So a cut is made sure of by a
// walk from a whole frame further back, and the longer walk counts.
result_t FindEnd(tail_t& tail, const frame_layout_t& layout, int64_t size,
                 std::optional<int64_t>& end) {
  std::optional<int64_t> anchor;
  for (int64_t look_back = std::min(kFirstLookBack, layout.look_back);;
       look_back = std::min(2 * look_back, layout.look_back)) {
    QTN_RETURN_IF_FAILED(tail.ReachBackTo(std::max(layout.first_frame, size - look_back)));
    // With all the frames at hand, the walk starts with the first, even where that is damaged.
    const bool has_all = tail.Start() == layout.first_frame;
    if (!anchor) {
      anchor = has_all ? std::optional(layout.first_frame) : tail.FirstFrameStandingAlone();
      if (anchor) end = tail.EndOfLastFrame(*anchor);
      if (anchor && (*end == size || has_all)) return kOk;
    } else {
      const std::optional<int64_t> earlier =
          has_all ? std::optional(layout.first_frame) : tail.FirstWholeFrame();
      if (earlier && *earlier < *anchor) {
        end = std::max(*end, tail.EndOfLastFrame(*earlier));
        return kOk;
      }
      if (has_all) return kOk;
    }
    if (look_back == layout.look_back) {
      end.reset();
      return kOk;
    }
  }
}

}  // namespace

result_t CutTornTail(appender_t& file, const std::string& path, const frame_layout_t& layout) {
  const int64_t size = file.Size();
  if (size <= layout.first_frame) return kOk;
  tail_t tail(path, size, layout);
  std::optional<int64_t> end;
  QTN_RETURN_IF_FAILED(FindEnd(tail, layout, size, end));
  return end && *end < size ? file.CutTo(*end) : kOk;
}

}  // namespace qTarnel
