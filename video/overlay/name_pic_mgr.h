// Keeps each participant's name pictures decoded, and one of them scaled to its tile as a label, so
// that most frames only blend. All streams of a participant share them. The video converter owns
// it and uses it on the composing thread.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "recording/store/channel_info_mgr.h"
#include "video/overlay/overlay_decoders.h"

namespace qTarnel {

enum class LabelKind : uint32_t {
  kPlaced = 1,  // of QTN_USER_PLACED_LABEL
  kPlain = 2,   // of QTN_USER_LABEL
  kAvatar = 3,  // of QTN_USER_AVATAR_LABEL
};

class qtnCNamePicMgr : no_copy {
 public:
  explicit qtnCNamePicMgr(const qpk_lib_t& lib) : lib_(lib) {}

  result_t Init();
  void Uninit();

  // Decodes a picture that the store says has changed. After a failure the one before it stays.
  result_t AddNamePicture(int32_t channel, LabelKind kind, const placed_picture_t& placed);
  // A disabled picture is kept, but makes no label.
  void SetNamePictureEnabled(int32_t channel, LabelKind kind, bool enabled);

  // Makes the label anew. After a failure the participant has none.
  result_t ComposeLabel(int32_t channel, LabelKind kind);
  // For a picture that has not changed: removes the label when `placed` holds no picture, and else
  // does the least that puts a label of this kind on its rectangle.
  result_t UpdateLabel(int32_t channel, LabelKind kind, const placed_picture_t& placed);
  void RemoveLabel(int32_t channel);

  // `place` gets the label's rectangle. Kind::kNotFound when the participant has no label.
  result_t DrawLabel(const picture_holder_t& canvas, int32_t channel, rect_t& place);

 private:
  struct name_picture_t {
    std::unique_ptr<qtnCNamePicDec> decoder;
    rect_t place{};
    bool enabled = true;
  };

  struct name_label_t {
    LabelKind kind{};
    picture_buffer_t buffer;
    picture_holder_t overlay;
  };

  name_picture_t* GetNamePicture(int32_t channel, LabelKind kind);
  name_label_t* FindLabel(int32_t channel);
  result_t BuildLabel(int32_t channel, LabelKind kind);
  result_t ScaleLabel(name_label_t& label, const picture_holder_t& decoded, const rect_t& place);
  bool Scale(const picture_holder_t& from, picture_holder_t to);

  const qpk_lib_t& lib_;
  vpp_t vpp_;
  // By participant.
  std::map<std::pair<int32_t, LabelKind>, name_picture_t> pictures_;
  std::map<int32_t, name_label_t> labels_;
};

}  // namespace qTarnel
