// Audio samples as a file source delivers them.
#pragma once

#include <vector>

#include "pipeline/sample.h"

namespace qTarnel {

inline sample_ptr_t PcmSample(std::span<const int16_t> pcm, audio_side_info_t side) {
  sample_ptr_t sample = MakeSample();
  sample->Reserve(pcm.size_bytes());
  SafeMemcpy(sample->GetBuffer().data(), pcm.data(), pcm.size_bytes());
  sample->SetLength(pcm.size_bytes());
  sample->SetMediaType({QTN_MEDIA_PCM});
  sample->SetSideData(kSideData, BytesOf(side));
  return sample;
}

// It carries no bytes.
inline sample_ptr_t SilenceSample(uint32_t length, audio_side_info_t side) {
  sample_ptr_t sample = PcmSample({}, side);
  sample->SetFlags(kSampleSilence);
  sample->SetLength(length);
  return sample;
}

}  // namespace qTarnel
