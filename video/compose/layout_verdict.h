// Judges a layout against the state of its channels, and so chooses the road that a frame takes.
#pragma once

#include "video/compose/channel_set.h"

namespace qTarnel {

enum class Road {
  kEmpty,          // a black frame, straight from the codec module
  kSingleChannel,  // a shared screen's decoder draws the overlays and encodes
  kAsyncComposite,
  kSyncComposite,  // one stream fills the picture, and the encoder is linked to its decoder
};

struct layout_verdict_t {
  // The layout lacks the kind of picture that it is for, or that picture needs work.
  bool NeedsComposition() const {
    return screen_reopened || no_live_screen || no_camera || first_share_packet || bare_layers;
  }
  bool RulesOutShortcuts() const {
    return no_camera || first_share_packet || huge_canvas || plain_decoder;
  }

  bool screen_reopened = false;
  bool no_live_screen = false;  // a layout for a shared screen has none of a single layer
  bool no_camera = false;       // a layout for cameras has none
  bool first_share_packet = false;
  bool bare_layers = false;  // the only tile is a two-layer stream without layer headers
  bool huge_canvas = false;
  bool plain_decoder = false;  // a tile's decoder can be neither linked nor made to transcode
};

// Also blanks a shared screen that was closed and added again.
result_t EvaluateLayout(const index_record_t& layout, int64_t time, channel_set_t& channels,
                        const compose_context_t& context, layout_verdict_t& verdict);

// Whether the picture should stay with the speaker of `shown`, because the one that `next` names
// has sent nothing since.
bool IsSwitchPending(const index_record_t& shown, const index_record_t& next,
                     const layout_verdict_t& next_verdict, channel_set_t& channels);

// Any road but the empty one. `main` is the first tile's channel, if it has a record.
Road ChooseRoad(const index_record_t& layout, const layout_verdict_t& verdict,
                const segment_t& segment, const mc_channel_t* main);

}  // namespace qTarnel
