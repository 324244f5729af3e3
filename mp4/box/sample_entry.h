#pragma once

#include "mp4/box/box.h"

namespace qTarnel {

// The base of the boxes that tell a player how to decode a track's samples.
class CSampleEntry : public CMp4Box {
 protected:
  using CMp4Box::CMp4Box;

  // A reader of an entry's body, at the first field of the derived class.
  static byte_reader_t EntryFieldsOf(bytes_t body) {
    byte_reader_t reader(body);
    reader.Skip(kReservedSize + sizeof(kDataReferenceIndex));
    return reader;
  }

 private:
  static constexpr size_t kReservedSize = 6;
  static constexpr uint16_t kDataReferenceIndex = 1;

  void WriteBody(box_writer_t& out) const final {
    out.Zeros(kReservedSize);
    out.U16(kDataReferenceIndex);
    WriteFields(out);
  }
  virtual void WriteFields(box_writer_t& out) const = 0;
};

}  // namespace qTarnel
