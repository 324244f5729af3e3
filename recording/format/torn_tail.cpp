#include "recording/format/torn_tail.h"

#include <algorithm>
#include <vector>

#include "recording/format/framing.h"

namespace qTarnel {
namespace {

constexpr int64_t kMarkerSize = sizeof(kBeginMarker);

// Searches backwards, so that the time taken goes with the length of the tail, not of the file.
class frame_finder_t {
 public:
  frame_finder_t(const std::string& path, int64_t size, const frame_layout_t& layout)
      : file_(path), size_(size), layout_(layout) {}

  result_t FindEndOfLastFrame(int64_t& end) {
    constexpr int64_t kStep = 64 * 1024;
    end = size_;
    if (HasEndMarkerBefore(size_)) return kOk;

    std::vector<uint8_t> window;
    for (int64_t to = size_; to > layout_.first_frame; to -= kStep) {
      const int64_t from = std::max(to - kStep, layout_.first_frame);
      window.resize(std::min(to + HeadSize(), size_) - from);
      QTN_RETURN_IF_FAILED(ReadAt(from, window));
      for (int64_t start = to - 1; start >= from; --start) {
        end = EndOfFrame(start, bytes_t(window).subspan(start - from));
        if (end > 0) return kOk;
      }
    }
    end = layout_.first_frame;
    return kOk;
  }

 private:
  int64_t HeadSize() const { return kMarkerSize + static_cast<int64_t>(layout_.header_size); }

  result_t ReadAt(int64_t position, writable_bytes_t bytes) {
    return file_.SeekTo(position) ? file_.Read(bytes) : Result(0x360, Kind::kIoError);
  }

  bool HasEndMarkerBefore(int64_t end) {
    uint32_t marker = 0;
    return Succeeded(ReadAt(end - kMarkerSize, WritableBytesOf(marker))) && marker == kEndMarker;
  }

  // 0 unless `bytes`, which lie at `start`, begin a whole frame.
  int64_t EndOfFrame(int64_t start, bytes_t bytes) {
    byte_reader_t reader(bytes);
    if (reader.Read<uint32_t>() != kBeginMarker) return 0;
    const bytes_t header = reader.Take(layout_.header_size);
    if (!reader.Ok()) return 0;
    const int64_t end = start + HeadSize() + layout_.body_size(header) + kMarkerSize;
    return end <= size_ && HasEndMarkerBefore(end) ? end : 0;
  }

  io64_read_t file_;
  const int64_t size_;
  const frame_layout_t layout_;
};

}  // namespace

result_t CutTornTail(appender_t& file, const std::string& path, const frame_layout_t& layout) {
  if (file.Size() <= layout.first_frame) return kOk;
  int64_t end = 0;
  QTN_RETURN_IF_FAILED(frame_finder_t(path, file.Size(), layout).FindEndOfLastFrame(end));
  return end < file.Size() ? file.CutTo(end) : kOk;
}

}  // namespace qTarnel
