// The names, user ids and name pictures of a meeting's participants, over time.
//
// The recorder's store is filled by the host's threads and drained by the writer's. The index
// fills one from the event file, which the compositor then asks for every frame. All streams of a
// participant share their entries. Every operation may be called from any thread.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "pipeline/buffer.h"
#include "pipeline/channel_key.h"
#include "recording/store/timed_list.h"
#include "tarnel/meeting_events.h"

namespace qTarnel {

// The kind of an entry that holds a name. The others are qtnUserInfoKind.
inline constexpr int32_t kNameEntryKind = -1;
// The variant of a picture that stands in for the one before it on small tiles.
inline constexpr uint32_t kLowResolutionVariant = 1;
// In a removal: all participants.
inline constexpr int32_t kEveryChannel = 0;

struct channel_entry_t {
  int64_t time = 0;
  int32_t kind = 0;
  bool ended = false;  // what there was of this kind goes away
  uint32_t variant = 0;
  buffer_t picture;  // a bitmap
  rect_t rect = {};  // where it goes on a tile of the base size
  extent_t base;     // 0 x 0 for none
  std::string text;
};

using picture_block_t = bytes_t;

// A name picture as it goes on one tile. The bytes are the store's.
struct placed_picture_t {
  bool HasPicture() const { return !picture.empty(); }

  picture_block_t picture;
  int64_t time = 0;
  rect_t rect = {};      // in output pixels, inside the tile
  bool changed = false;  // not the picture last handed out for this participant and kind
};

enum class LabelAlignment { kLeft, kCentre };

class channel_info_mgr_t : no_copy {
 public:
  struct taken_entry_t {
    channel_key_t key;
    channel_entry_t entry;
  };

  // Texts, and pictures on their way into the event file. Any kind of text but QTN_USER_IDENTITY
  // is a name.
  void SetText(channel_key_t key, int64_t time, int32_t kind, std::string_view text);
  result_t SetPicture(channel_key_t key, channel_entry_t entry);
  // What `SetPicture` would answer, without setting it.
  static result_t CheckPicture(channel_key_t key, const channel_entry_t& entry);
  void RemoveAt(channel_key_t key, int64_t time, int32_t kind);
  // The name at a time, or else the first to come; empty when there is none.
  std::string GetTextAt(channel_key_t key, int64_t time) const;
  // Whether `SetPicture` was ever given a QTN_USER_PLACED_LABEL of this participant.
  bool GetFlag(channel_key_t key) const;
  // The oldest entry of the first participant who has any.
  std::optional<taken_entry_t> TakeNext();

  // Pictures out of the event file, and where they go on a tile. The look-ups are named for the
  // qtnUserInfoKind that they serve.
  result_t SetNamePic(channel_key_t key, channel_entry_t entry);
  void RemoveNamePicAt(channel_key_t key, int64_t time, int32_t kind);
  placed_picture_t GetNamePic0At(channel_key_t key, int64_t time, const rect_t& tile,
                                 LabelAlignment alignment);
  placed_picture_t GetNamePic1At(channel_key_t key, int64_t time, const rect_t& tile);
  placed_picture_t GetNamePic2At(channel_key_t key, int64_t time, const rect_t& tile);

  // Makes every picture count as changed again.
  void ResetStates();
  void Clear();

 private:
  static constexpr int32_t kPictureKinds = QTN_USER_AVATAR_LABEL + 1;
  static constexpr int32_t kScalingFailureLines = 10;

  struct name_picture_t {
    channel_entry_t full;
    std::optional<channel_entry_t> low_res;
  };
  using name_pictures_t = std::map<channel_key_t, timed_list_t<name_picture_t>>;

  struct channel_state_t {
    bool has_placed_label = false;
    std::array<const uint8_t*, kPictureKinds> handed_out = {};
  };

  static int32_t PictureKind(int32_t kind);
  const name_picture_t* NamePictureAt(channel_key_t key, int64_t time, qtnUserInfoKind kind) const;
  result_t ScaleRegion(extent_t target, extent_t base, rect_t& rect);
  placed_picture_t HandOut(channel_key_t key, const channel_entry_t& entry, const rect_t& tile,
                           const rect_t& place);

  mutable std::mutex lock_;  // guards the members below
  std::map<channel_key_t, timed_list_t<channel_entry_t>> entries_;
  std::array<name_pictures_t, kPictureKinds> name_pictures_;
  std::map<channel_key_t, channel_state_t> states_;
  log_budget_t scaling_failures_{kScalingFailureLines};
};

}  // namespace qTarnel
