/*
 * Keeps timed lists per participant behind one lock, in two groups. Texts and pictures given to
 * `SetText` and `SetPicture` wait in `entries_` until `TakeNext` drains them, while `SetNamePic`
 * files pictures by kind in `name_pictures_` for look-up by time. A removal adds an end entry to a
 * list instead of erasing what is there, so it takes effect only from its own time on. `states_`
 * remembers what must outlive the entries: the placed-label flag and the bitmaps last handed out.
 */
#include "recording/store/channel_info_mgr.h"

namespace qTarnel {
namespace {

// A picture of the same time takes the place of the one it is a new edition of.
bool Replaces(const channel_entry_t& entry, const channel_entry_t& old) {
  return entry.kind == old.kind && entry.variant == old.variant && entry.base == old.base;
}

channel_entry_t EndEntry(int64_t time, int32_t kind) {
  return {.time = time, .kind = kind, .ended = true};
}

}  // namespace

void channel_info_mgr_t::SetText(channel_key_t key, int64_t time, int32_t kind,
                                 std::string_view text) {
  if (key.channel == QTN_NO_CHANNEL) return;
  channel_entry_t entry = {.time = time,
                           .kind = kind == QTN_USER_IDENTITY ? kind : kNameEntryKind,
                           .text = std::string(text)};

  const std::lock_guard lock(lock_);
  entries_[key.Participant()].Put(time, std::move(entry), [](const auto& now, const auto& old) {
    return now.kind == old.kind;
  });
}

result_t channel_info_mgr_t::CheckPicture(channel_key_t key, const channel_entry_t& entry) {
  if (key.channel == QTN_NO_CHANNEL) return Result(0x51A, Kind::kBadArgument);
  if (entry.picture.IsEmpty()) return Result(0x51C, Kind::kBadArgument);
  return kOk;
}

result_t channel_info_mgr_t::SetPicture(channel_key_t key, channel_entry_t entry) {
  QTN_RETURN_IF_FAILED(CheckPicture(key, entry));
  const int64_t time = entry.time;

  const std::lock_guard lock(lock_);
  if (entry.kind == QTN_USER_PLACED_LABEL) states_[key.Participant()].has_placed_label = true;
  entries_[key.Participant()].Put(time, std::move(entry), Replaces);
  return kOk;
}

void channel_info_mgr_t::RemoveAt(channel_key_t key, int64_t time, int32_t kind) {
  const std::lock_guard lock(lock_);
  // An end entry for a participant without a list would end nothing. A removal for everyone goes
  // in as one entry under its own key, even if no list exists there yet.
  if (key.channel != kEveryChannel && !entries_.contains(key.Participant())) return;
  entries_[key.Participant()].Append(time, EndEntry(time, kind));
}

std::string channel_info_mgr_t::GetTextAt(channel_key_t key, int64_t time) const {
  const std::lock_guard lock(lock_);
  const auto found = entries_.find(key.Participant());
  if (time < 1 || found == entries_.end()) return {};

  std::string_view text;
  for (const auto& element : found->second) {
    if (element.value.kind > QTN_USER_LABEL) continue;
    const bool later = element.time > time;
    // An end entry has no text, so one that gets here clears the name and lets the next to come
    // fill in. With A at 100, an end at 200 and B at 500, time 150 gives A and 300 gives B.
    if (!later || text.empty()) text = element.value.text;
    if (later) break;
  }
  return std::string(text);
}

bool channel_info_mgr_t::GetFlag(channel_key_t key) const {
  const std::lock_guard lock(lock_);
  const auto found = states_.find(key.Participant());
  return found != states_.end() && found->second.has_placed_label;
}

std::optional<channel_info_mgr_t::taken_entry_t> channel_info_mgr_t::TakeNext() {
  const std::lock_guard lock(lock_);
  // A drained list stays: it tells `RemoveAt` that there is something to take away.
  for (auto& [key, list] : entries_) {
    if (!list.IsEmpty()) return taken_entry_t{key, list.TakeFirst()};
  }
  return std::nullopt;
}

// A host may give its pictures kinds of its own; they go at the bottom of the tile, as a label.
int32_t channel_info_mgr_t::PictureKind(int32_t kind) {
  return kind == QTN_USER_PLACED_LABEL || kind == QTN_USER_AVATAR_LABEL ? kind : QTN_USER_LABEL;
}

result_t channel_info_mgr_t::SetNamePic(channel_key_t key, channel_entry_t entry) {
  if (key.channel == QTN_NO_CHANNEL) return Result(0x54F, Kind::kBadArgument);
  if (entry.picture.IsEmpty()) return Result(0x701, Kind::kBadArgument);
  const int64_t time = entry.time;

  // Must come before the indexing: `name_pictures_` and later `handed_out` have slots only up to
  // QTN_USER_AVATAR_LABEL, and a host's own kind may lie beyond.
  entry.kind = PictureKind(entry.kind);

  const std::lock_guard lock(lock_);
  auto& list = name_pictures_[entry.kind][key.Participant()];
  // The low resolution joins the list's last picture whatever its own time; with no picture to
  // join, it is stored as a full one.
  if (entry.variant == kLowResolutionVariant && !list.IsEmpty()) {
    list.Last().low_res = std::move(entry);
  } else {
    list.Put(time, {std::move(entry)},
             [](const name_picture_t& picture, const name_picture_t& old) {
               return Replaces(picture.full, old.full);
             });
  }
  return kOk;
}

void channel_info_mgr_t::RemoveNamePicAt(channel_key_t key, int64_t time, int32_t kind) {
  kind = PictureKind(kind);
  const std::lock_guard lock(lock_);
  name_pictures_t& pictures = name_pictures_[kind];
  if (key.channel == kEveryChannel) {
    // Only participants with a list of this kind by now are reached; one whose first picture
    // arrives later is untouched.
    for (auto& [participant, list] : pictures) list.Append(time, {EndEntry(time, kind)});
  } else if (const auto found = pictures.find(key.Participant()); found != pictures.end()) {
    found->second.Append(time, {EndEntry(time, kind)});
  }
}

void channel_info_mgr_t::ResetStates() {
  const std::lock_guard lock(lock_);
  states_.clear();
}

void channel_info_mgr_t::Clear() {
  const std::lock_guard lock(lock_);
  entries_.clear();
  for (name_pictures_t& pictures : name_pictures_) pictures.clear();
  // The remembered addresses must go with the bitmaps: a new bitmap could get an old address and
  // pass as unchanged.
  states_.clear();
}

}  // namespace qTarnel
