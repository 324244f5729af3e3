// The description of H.264 samples (ISO/IEC 14496-15).
#pragma once

#include "foundation/geometry.h"
#include "mp4/box/nal_units.h"
#include "mp4/box/sample_entry.h"

namespace qTarnel {

// Holds at most one parameter set of each type and id.
class CAVCConfigrationBox final : public CMp4Box {
 public:
  CAVCConfigrationBox() : CMp4Box("avcC") {}

  const parameter_sets_t& Sets() const { return sets_; }
  // True when one of `sets` differs from the set held under its id.
  bool Contradicts(const parameter_sets_t& sets) const;
  // Adds the sets whose ids are new. Fails when there was no room for one of them.
  result_t AddMissingParameterSets(const parameter_sets_t& sets);
  result_t Parse(bytes_t body);

 private:
  const parameter_set_t* FindSameId(const parameter_set_t& set) const;
  size_t Count(NalType type) const;
  void WriteBody(box_writer_t& out) const override;
  void WriteSets(box_writer_t& out, NalType type) const;

  parameter_sets_t sets_;
};

class CAVCSampleEntry final : public CSampleEntry {
 public:
  explicit CAVCSampleEntry(extent_t size = {}) : CSampleEntry("avc1"), size_(size) {}

  result_t CollectParameterSets(const parameter_sets_t& sets);
  // Collects them, unless they need an entry of their own; then nothing changes.
  bool TryToExtend(const parameter_sets_t& sets);
  // A stream whose picture size stays may go on using sets that it does not send again.
  void InheritParameterSets(const CAVCSampleEntry& previous);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  extent_t size_;
  CAVCConfigrationBox config_;
};

}  // namespace qTarnel
