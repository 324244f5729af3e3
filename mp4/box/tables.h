// The tables that say when each sample of a track plays and where it lies. They stay in memory
// until the file closes, at no more bytes a sample than they take in the file.
#pragma once

#include <vector>

#include "mp4/box/box.h"

namespace qTarnel {

// An entry that no table may hold: a sample without a duration or a description, or a chunk run
// without samples.
inline constexpr result_t kBadTableEntry = Result(0x34, Kind::kBadArgument);

class CMp4TimeToSampleBox final : public CMp4FullBox {
 public:
  CMp4TimeToSampleBox() : CMp4FullBox("stts") {}

  result_t Add(uint32_t delta, uint32_t count = 1);
  result_t Parse(bytes_t body);

 private:
  struct run_t {
    uint32_t count;
    uint32_t delta;
  };

  void WriteFields(box_writer_t& out) const override;

  std::vector<run_t> runs_;
};

class CMp4SyncSampleBox final : public CMp4FullBox {
 public:
  CMp4SyncSampleBox() : CMp4FullBox("stss") {}

  void Add(uint32_t sample_number) { numbers_.push_back(sample_number); }
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  std::vector<uint32_t> numbers_;
};

class CSampleDependencyTypeBox final : public CMp4FullBox {
 public:
  CSampleDependencyTypeBox() : CMp4FullBox("sdtp") {}

  void AddFromNalHeader(uint8_t header);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override { out.Bytes(entries_); }

  std::vector<uint8_t> entries_;
};

class CMp4SampleToChunkBox final : public CMp4FullBox {
 public:
  // Chunks and descriptions count from 1.
  struct run_t {
    uint32_t first_chunk;
    uint32_t samples_per_chunk;
    uint32_t description_index;
  };

  CMp4SampleToChunkBox() : CMp4FullBox("stsc") {}

  result_t Add(const run_t& run);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  std::vector<run_t> runs_;
};

class CMp4SampleSizeBox final : public CMp4FullBox {
 public:
  CMp4SampleSizeBox() : CMp4FullBox("stsz") {}

  uint32_t Count() const { return sizes_.size(); }
  result_t Add(uint32_t size);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  std::vector<uint32_t> sizes_;
};

class CMp4ChunkOffsetBox final : public CMp4FullBox {
 public:
  CMp4ChunkOffsetBox() : CMp4FullBox("co64") {}

  uint32_t Count() const { return offsets_.size(); }
  void Add(uint64_t offset) { offsets_.push_back(offset); }
  void Shift(uint64_t delta);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  std::vector<uint64_t> offsets_;
};

}  // namespace qTarnel
