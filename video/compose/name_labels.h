// Chooses among a participant's name pictures for a tile, and keeps the name-picture manager up to
// date with the choice. A label that can't be made is left out.
#pragma once

#include <optional>

#include "video/compose/compose_context.h"
#include "video/overlay/name_pic_mgr.h"

namespace qTarnel {

struct label_query_t {
  channel_key_t Key() const { return {0, channel}; }

  int32_t channel;
  int64_t time;
  rect_t tile;
};

class name_labels_t : no_copy {
 public:
  explicit name_labels_t(compose_context_t& context) : context_(context) {}

  // Before each frame.
  result_t Open();
  void Reset();

  // The placed label, or else the plain one.
  void UpdateNameLabel(const label_query_t& query);
  void UpdatePlainLabel(const label_query_t& query, LabelAlignment alignment);
  // False, with the label left as it is, when the participant has no such picture.
  bool UpdateAvatarNameLabel(const label_query_t& query);
  void RemoveLabel(int32_t channel) { pictures_->RemoveLabel(channel); }

  // Where it was drawn, if it was.
  std::optional<rect_t> DrawNameLabel(const picture_holder_t& canvas, int32_t channel);

 private:
  channel_info_mgr_t& Store() { return context_.index->Names(); }
  bool Adopt(int32_t channel, LabelKind kind, const placed_picture_t& placed);

  compose_context_t& context_;
  std::optional<qtnCNamePicMgr> pictures_;
};

}  // namespace qTarnel
