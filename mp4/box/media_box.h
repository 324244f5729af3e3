// The boxes between a track and its sample tables.
#pragma once

#include "mp4/box/header_boxes.h"
#include "mp4/box/sample_table_box.h"

namespace qTarnel {

// The handler chooses between the video and the sound media header on writing, and goes on to the
// tables, so the two agree from construction on.
class CMp4MediaInfoBox final : public CMp4Box {
 public:
  explicit CMp4MediaInfoBox(Handler handler)
      : CMp4Box("minf"), handler_(handler), tables_(handler) {}

  CMp4SampleTableBox& Tables() { return tables_; }
  result_t Parse(bytes_t body);

 private:
  void WriteBody(box_writer_t& out) const override;

  Handler handler_;
  CMp4SampleTableBox tables_;
};

class CMp4MediaBox final : public CMp4Box {
 public:
  explicit CMp4MediaBox(Handler handler) : CMp4Box("mdia"), handler_(handler), info_(handler) {}

  Handler GetHandler() const { return handler_; }
  // Samples added directly to these tables bypass `AddSample`, and so do not lengthen the header's
  // duration.
  CMp4SampleTableBox& Tables() { return info_.Tables(); }
  // `AddSample` computes sound durations with the timescale in force at that moment, so set this
  // before the first sample.
  void SetTimescale(uint32_t timescale) { header_.SetTimescale(timescale); }
  uint64_t DurationIn(uint32_t timescale) const;
  result_t AddSample(CMp4Sample sample);
  result_t Parse(bytes_t body);

 private:
  void WriteBody(box_writer_t& out) const override;

  Handler handler_;
  CMp4MediaHeaderBox header_;
  CMp4MediaInfoBox info_;
};

}  // namespace qTarnel
