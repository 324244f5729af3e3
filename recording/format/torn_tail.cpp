#include "recording/format/torn_tail.h"

#include <algorithm>
#include <vector>

#include "recording/format/framing.h"
#include "recording/format/marker_search.h"

namespace qTarnel {
namespace {

constexpr int64_t kMarkerSize = sizeof(kBeginMarker);
// Holds the heads of many small frames at once.
constexpr int64_t kWindowSize = 64 * 1024;

enum class Frame { kWhole, kTorn, kDamaged };

struct examined_t {
  Frame frame = Frame::kDamaged;
  int64_t end = 0;  // of a frame that is whole, or that the file's end tears
};

// Walks a file by the lengths in its frames' headers, from a point where a frame is known to
// begin. Bytes inside a frame are never taken for framing, however much they look like it, so a
// payload that holds a record of its own cannot move the cut. The heads are read through a
// window, so that a run of small frames costs one read and the body of a large one none.
class frame_walker_t {
 public:
  frame_walker_t(const std::string& path, int64_t size, const frame_layout_t& layout)
      : file_(path), size_(size), layout_(layout) {}

  result_t FindEndOfLastFrame(int64_t& end) {
    end = layout_.first_frame;
    for (int64_t position = end; position < size_;) {
      examined_t frame;
      QTN_RETURN_IF_FAILED(Examine(position, frame));
      if (frame.frame == Frame::kTorn) return kOk;
      if (frame.frame == Frame::kWhole) {
        position = end = frame.end;
        continue;
      }
      // Whole frames may follow damage, and the last of them is where the file must end.
      std::optional<int64_t> next;
      QTN_RETURN_IF_FAILED(FindWholeFrame(position + 1, next));
      if (!next) return kOk;
      position = *next;
    }
    return kOk;
  }

 private:
  int64_t HeadSize() const { return kMarkerSize + static_cast<int64_t>(layout_.header_size); }

  // A frame is torn when the file ends inside it, which only a crash or a full disk does.
  result_t Examine(int64_t position, examined_t& out) {
    out = {};
    bytes_t head;
    QTN_RETURN_IF_FAILED(BytesAt(position, HeadSize(), head));
    const bytes_t marker = BytesOf(kBeginMarker);
    const size_t marker_part = std::min(head.size(), marker.size());
    if (!std::ranges::equal(head.first(marker_part), marker.first(marker_part))) return kOk;
    if (std::ssize(head) < HeadSize()) {
      out.frame = Frame::kTorn;
      return kOk;
    }

    const std::optional<uint64_t> body = layout_.body_size(head.subspan(kMarkerSize));
    if (!body) return kOk;
    out.end = position + HeadSize() + static_cast<int64_t>(*body) + kMarkerSize;
    if (out.end > size_) {
      out.frame = Frame::kTorn;
      return kOk;
    }

    bytes_t end_marker;
    QTN_RETURN_IF_FAILED(BytesAt(out.end - kMarkerSize, kMarkerSize, end_marker));
    if (LoadPrefix<uint32_t>(end_marker) == kEndMarker) out.frame = Frame::kWhole;
    return kOk;
  }

  result_t FindWholeFrame(int64_t from, std::optional<int64_t>& found) {
    for (found = FindBeginMarker(file_, from); found; found = FindBeginMarker(file_, *found + 1)) {
      examined_t frame;
      QTN_RETURN_IF_FAILED(Examine(*found, frame));
      if (frame.frame == Frame::kWhole) return kOk;
    }
    return kOk;
  }

  // Up to `count` bytes at `position`; fewer where the file ends first.
  result_t BytesAt(int64_t position, int64_t count, bytes_t& bytes) {
    const int64_t available = std::min(count, size_ - position);
    const int64_t window_end = window_start_ + std::ssize(window_);
    if (position < window_start_ || position + available > window_end) {
      window_start_ = position;
      window_.resize(std::min(std::max(kWindowSize, count), size_ - position));
      if (!file_.SeekTo(position)) return Result(0x360, Kind::kIoError);
      QTN_RETURN_IF_FAILED(file_.Read(window_));
    }
    bytes = bytes_t(window_).subspan(position - window_start_, available);
    return kOk;
  }

  io64_read_t file_;
  const int64_t size_;
  const frame_layout_t layout_;
  std::vector<uint8_t> window_;
  int64_t window_start_ = 0;
};

}  // namespace

result_t CutTornTail(appender_t& file, const std::string& path, const frame_layout_t& layout) {
  if (file.Size() <= layout.first_frame) return kOk;
  int64_t end = 0;
  QTN_RETURN_IF_FAILED(frame_walker_t(path, file.Size(), layout).FindEndOfLastFrame(end));
  return end < file.Size() ? file.CutTo(end) : kOk;
}

}  // namespace qTarnel
