/*
 * Looks up a stored name picture for a channel and passes it to the manager that draws labels. The
 * update calls differ in the store query they make, and each ends in `Adopt`, which switches that
 * kind of label on or off and refreshes it. `Open` has to succeed first, because the other calls
 * except `Reset` use `pictures_` without testing it.
 */
#include "video/compose/name_labels.h"

namespace qTarnel {

result_t name_labels_t::Open() {
  if (pictures_) return kOk;
  // A new manager has decoded nothing, whatever the store has handed out before.
  Store().ResetStates();
  const result_t result = pictures_.emplace(context_.lib).Init();
  // The manager already exists when `Init` fails, and would pass for an open one at the next call
  // if it stayed.
  if (Failed(result)) Reset();
  return result;
}

void name_labels_t::Reset() { pictures_.reset(); }

void name_labels_t::UpdateNameLabel(const label_query_t& query) {
  const placed_picture_t placed = Store().GetNamePic1At(query.Key(), query.time, query.tile);
  if (!Adopt(query.channel, LabelKind::kPlaced, placed)) {
    UpdatePlainLabel(query, LabelAlignment::kLeft);
  }
}

void name_labels_t::UpdatePlainLabel(const label_query_t& query, LabelAlignment alignment) {
  const placed_picture_t placed =
      Store().GetNamePic0At(query.Key(), query.time, query.tile, alignment);
  if (!Adopt(query.channel, LabelKind::kPlain, placed)) RemoveLabel(query.channel);
}

bool name_labels_t::UpdateAvatarNameLabel(const label_query_t& query) {
  return Adopt(query.channel, LabelKind::kAvatar,
               Store().GetNamePic2At(query.Key(), query.time, query.tile));
}

std::optional<rect_t> name_labels_t::DrawNameLabel(const picture_holder_t& canvas,
                                                   int32_t channel) {
  rect_t place{};
  if (Failed(pictures_->DrawLabel(canvas, channel, place))) return std::nullopt;
  return place;
}

bool name_labels_t::Adopt(int32_t channel, LabelKind kind, const placed_picture_t& placed) {
  pictures_->SetNamePictureEnabled(channel, kind, placed.HasPicture());
  if (!placed.HasPicture()) return false;
  // Only a changed picture is added and composed; otherwise the manager works from what an earlier
  // call gave it.
  if (placed.changed) {
    pictures_->AddNamePicture(channel, kind, placed);
    pictures_->ComposeLabel(channel, kind);
  } else {
    pictures_->UpdateLabel(channel, kind, placed);
  }
  return true;
}

}  // namespace qTarnel
