// The boxes that an MP4 file is made of (ISO/IEC 14496-12), all in version 0.
//
// A box that a resumed file needs has a `Parse`, which takes the box's body: the bytes after its
// size and type. It understands what these classes write, and trusts none of it.
#pragma once

#include <optional>
#include <vector>

#include "foundation/result.h"
#include "mp4/box/box_writer.h"

namespace qTarnel {

using fourcc_t = uint32_t;

constexpr fourcc_t FourCc(std::string_view name) {
  fourcc_t code = 0;
  for (const char letter : name) code = code << 8 | static_cast<uint8_t>(letter);
  return code;
}

// What a track holds.
enum class Handler : fourcc_t { kVideo = FourCc("vide"), kSound = FourCc("soun") };

inline constexpr size_t kBoxHeaderSize = 8;
inline constexpr size_t kVersionAndFlagsSize = 4;

class CMp4Box {
 public:
  virtual ~CMp4Box() = default;

  void Write(box_writer_t& out) const;
  std::vector<uint8_t> Serialize() const;
  // Takes as long as writing does.
  size_t Size() const { return Serialize().size(); }

 protected:
  explicit CMp4Box(std::string_view type) : type_(FourCc(type)) {}

 private:
  virtual void WriteBody(box_writer_t& out) const = 0;

  fourcc_t type_;
};

// A box whose fields follow a version and flags.
class CMp4FullBox : public CMp4Box {
 protected:
  explicit CMp4FullBox(std::string_view type, uint32_t flags = 0) : CMp4Box(type), flags_(flags) {}

 private:
  void WriteBody(box_writer_t& out) const final;
  virtual void WriteFields(box_writer_t& out) const = 0;

  uint32_t flags_;
};

// A reader of a full box's body, at its first field.
byte_reader_t FieldsOf(bytes_t body);

struct box_view_t {
  fourcc_t type;
  bytes_t body;
};

// Nothing when the next box is not wholly there.
std::optional<box_view_t> ReadBox(byte_reader_t& reader);

// Calls `visit` with each box in `boxes`, up to the first failure. A box that does not fit fails
// with `too_large`.
template <typename Visit>
result_t ForEachBox(bytes_t boxes, result_t too_large, Visit&& visit) {
  for (byte_reader_t reader(boxes); reader.Remaining() >= kBoxHeaderSize;) {
    const std::optional<box_view_t> box = ReadBox(reader);
    if (!box) return too_large;
    QTN_RETURN_IF_FAILED(visit(*box));
  }
  return kOk;
}

// Sets `body` to that of the first box of a type, and leaves it empty when there is none.
result_t FindBox(bytes_t boxes, std::string_view type, result_t too_large, bytes_t& body);

}  // namespace qTarnel
