/*
 * Frames the contents of MP4 boxes with their size and type on writing, and splits a run of bytes
 * back into boxes on reading.
 */
#include "mp4/box/box.h"

namespace qTarnel {

void CMp4Box::Write(box_writer_t& out) const {
  // The size is known only after the body is written, so a 0 holds its place. Counting from
  // `start` keeps it right for nested boxes too.
  const size_t start = out.Position();
  out.U32(0);
  out.U32(type_);
  WriteBody(out);
  out.PatchU32(start, out.Position() - start);
}

std::vector<uint8_t> CMp4Box::Serialize() const {
  box_writer_t out;
  Write(out);
  return out.Take();
}

void CMp4FullBox::WriteBody(box_writer_t& out) const {
  out.U8(0);  // version
  out.U24(flags_);
  WriteFields(out);
}

byte_reader_t FieldsOf(bytes_t body) {
  byte_reader_t reader(body);
  reader.Skip(kVersionAndFlagsSize);
  return reader;
}

std::optional<box_view_t> ReadBox(byte_reader_t& reader) {
  const auto size = reader.ReadBigEndian<uint32_t>();
  const auto type = reader.ReadBigEndian<fourcc_t>();
  // Also keeps the subtraction below from wrapping around for sizes 0 to 7.
  if (size < kBoxHeaderSize) return std::nullopt;
  const bytes_t body = reader.Take(size - kBoxHeaderSize);
  if (!reader.Ok()) return std::nullopt;
  return box_view_t{type, body};
}

result_t FindBox(bytes_t boxes, std::string_view type, result_t too_large, bytes_t& body) {
  body = {};
  return ForEachBox(boxes, too_large, [&](const box_view_t& box) {
    if (body.empty() && box.type == FourCc(type)) body = box.body;
    return kOk;
  });
}

}  // namespace qTarnel
