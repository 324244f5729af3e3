/*
 * Works in two stages: AddNamePicture decodes a file into pictures_, and BuildLabel scales one of
 * those into labels_, from which DrawLabel blends. Pictures are kept per kind but labels are not,
 * so a label of another kind replaces the present one. A new picture doesn't touch the label by
 * itself; it shows once ComposeLabel runs, directly or through UpdateLabel. The VPP here scales
 * and blends, while each decoder opens its own.
 */
#include "video/overlay/name_pic_mgr.h"

namespace qTarnel {
namespace {

constexpr vpp_sites_t kInitSites = {.not_created = 0x2E0, .not_initialised = 0x2E7};
constexpr blend_sites_t kBlendSites = {.no_vpp = 0x43E,
                                       .no_canvas = 0x43F,
                                       .no_overlay = 0x440,
                                       .empty = 0x443,
                                       .outside = 0x446,
                                       .refused = 0x467};

constexpr int32_t ParticipantOf(int32_t channel) { return channel & ~kStreamIndexMask; }

}  // namespace

result_t qtnCNamePicMgr::Init() {
  Uninit();
  return vpp_.Open(lib_, kInitSites);
}

void qtnCNamePicMgr::Uninit() {
  vpp_.Close();
  pictures_.clear();
  labels_.clear();
}

result_t qtnCNamePicMgr::AddNamePicture(int32_t channel, LabelKind kind,
                                        const placed_picture_t& placed) {
  // A fresh decoder does the work, so a failure leaves the old entry untouched. The new entry
  // starts enabled, whatever was set for the old one.
  auto decoder = std::make_unique<qtnCNamePicDec>(lib_);
  QTN_RETURN_IF_FAILED(decoder->Open());
  picture_pair_t decoded;
  QTN_RETURN_IF_FAILED(decoder->Load(placed.picture, decoded));
  pictures_[{ParticipantOf(channel), kind}] = {std::move(decoder), placed.rect};
  return kOk;
}

void qtnCNamePicMgr::SetNamePictureEnabled(int32_t channel, LabelKind kind, bool enabled) {
  // Only BuildLabel reads the flag, so a label made earlier stays until ComposeLabel runs again.
  if (name_picture_t* picture = GetNamePicture(channel, kind)) picture->enabled = enabled;
}

result_t qtnCNamePicMgr::ComposeLabel(int32_t channel, LabelKind kind) {
  const result_t result = BuildLabel(channel, kind);
  // BuildLabel may already have entered a label whose planes are missing or half scaled, and
  // DrawLabel would find it.
  if (Failed(result)) RemoveLabel(channel);
  return result;
}

result_t qtnCNamePicMgr::UpdateLabel(int32_t channel, LabelKind kind,
                                     const placed_picture_t& placed) {
  if (!placed.HasPicture()) {
    RemoveLabel(channel);
    return kOk;
  }
  // BuildLabel takes its rectangle from here, so this has to come before ComposeLabel.
  if (name_picture_t* picture = GetNamePicture(channel, kind)) picture->place = placed.rect;

  name_label_t* label = FindLabel(channel);
  if (label == nullptr || label->kind != kind || label->overlay.Size() != SizeOf(placed.rect)) {
    return ComposeLabel(channel, kind);
  }
  // The pixels serve any place of the same size: a 200x40 label that only moves needs no scaling,
  // but one that grows to 220x44 does.
  label->overlay.SetVisible(placed.rect);
  return kOk;
}

void qtnCNamePicMgr::RemoveLabel(int32_t channel) { labels_.erase(ParticipantOf(channel)); }

result_t qtnCNamePicMgr::DrawLabel(const picture_holder_t& canvas, int32_t channel, rect_t& place) {
  const name_label_t* label = FindLabel(channel);
  if (label == nullptr) return Result(0x3AB, Kind::kNotFound);
  // Set before blending, so the caller gets the rectangle even when the blend fails.
  place = label->overlay.Visible();
  return BlendOverlay(vpp_, canvas, label->overlay, kBlendSites);
}

qtnCNamePicMgr::name_picture_t* qtnCNamePicMgr::GetNamePicture(int32_t channel, LabelKind kind) {
  const auto found = pictures_.find({ParticipantOf(channel), kind});
  return found != pictures_.end() ? &found->second : nullptr;
}

qtnCNamePicMgr::name_label_t* qtnCNamePicMgr::FindLabel(int32_t channel) {
  const auto found = labels_.find(ParticipantOf(channel));
  return found != labels_.end() ? &found->second : nullptr;
}

result_t qtnCNamePicMgr::BuildLabel(int32_t channel, LabelKind kind) {
  const name_picture_t* picture = GetNamePicture(channel, kind);
  if (picture == nullptr) return Result(0x397, Kind::kNotFound);
  if (!picture->enabled) return Result(0x39F, Kind::kUnknownChannel);
  if (!vpp_.IsOpen()) return Result(0x409, Kind::kNullPointer);
  const picture_holder_t& decoded = picture->decoder->GetPicture().colour;
  // Load also succeeds for a file that it passes over, and the decoder then holds no picture.
  if (!decoded.HasPlanes()) return Result(0x40A, Kind::kNullPointer);
  if (IsEmpty(SizeOf(picture->place))) return Result(0x2FF, Kind::kNullPointer);

  name_label_t& label = labels_[ParticipantOf(channel)];
  label.kind = kind;
  return ScaleLabel(label, decoded, picture->place);
}

result_t qtnCNamePicMgr::ScaleLabel(name_label_t& label, const picture_holder_t& decoded,
                                    const rect_t& place) {
  label.overlay = label.buffer.MakeOverlay(place);
  if (!label.overlay.HasPlanes()) return Result(0x2FC, Kind::kOutOfPictureMemory);

  // Colour and alpha go to the scaler as two pictures, hence the two calls.
  const picture_pair_t from = PlanesOfOverlay(decoded);
  const picture_pair_t to = PlanesOfOverlay(label.overlay);
  if (!Scale(from.colour, to.colour)) return Result(0x430, Kind::kVppFailed);
  if (!Scale(from.alpha, to.alpha)) return Result(0x438, Kind::kVppFailed);
  return kOk;
}

bool qtnCNamePicMgr::Scale(const picture_holder_t& from, picture_holder_t to) {
  return vpp_.Keep(vpp_->Process(QPK_VPP_SCALE, &from.Descriptor(), &to.Descriptor()));
}

}  // namespace qTarnel
