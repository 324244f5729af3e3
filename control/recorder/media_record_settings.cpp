// The recorder's Set and Get. Some of the host's records end before their struct's padding or the
// end of their text field, so those are read field by field and never copied whole.
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "control/recorder/media_record.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

// A length of zero or less gives an empty text. Otherwise the length is not used any further, and
// FieldText alone finds where the text ends.
std::string_view TextOf(const qtnPathInfo& path) {
  return path.length > 0 ? FieldText(path.text) : std::string_view();
}

template <typename Record>
channel_key_t KeyOf(const Record& record) {
  return {record.meeting, record.channel};
}

}  // namespace

// Events set after one that waits wait too, so that they keep their order.
bool qtnCMediaRecordImpl::WaitsForTheSound(int64_t time) const {
  // A time of zero or less never waits, and nothing waits outside a run. With one event already
  // waiting, the next one waits too, even if its own time is not behind the sound.
  return state_ == QTN_STATE_RUN && time > 0 &&
         (!waiting_events_.IsEmpty() || sample_path_.IsBehindTheSound(time));
}

// Runs the event now and returns its answer, or stores it and returns kOk. A stored event's later
// failure reaches no caller, so whatever the host must be told has to be checked before this call.
// The event must also own all it uses, as the host's record may be gone by the time it runs.
template <typename Event>
result_t qtnCMediaRecordImpl::SetInTurn(int64_t time, Event event) {
  if (!WaitsForTheSound(time)) return event();
  waiting_events_.Add(std::move(event));
  return kOk;
}

// The id alone decides which struct `value` is read as, so the host must pass the one that belongs
// to it. Ids that are not listed are ignored and answered with kOk.
result_t qtnCMediaRecordImpl::SetValue(int32_t id, void* value) {
  switch (id) {
    case QTN_RECORD_SET_CALLBACK:
      // Only the address is kept, so the host's callback object must outlive its use here.
      host_ = &ValueAs<qtnIMsgCallBack>(value);
      return kOk;
    case QTN_RECORD_SET_FOLDER:
      return SetFolder(ValueAs<qtnPathInfo>(value));
    case QTN_RECORD_SET_NAME:
      folder_settings_.SetName(TextOf(ValueAs<qtnPathInfo>(value)));
      return kOk;
    case QTN_RECORD_SET_EXTRA_CHANNELS:
      extra_slots_ = ValueAs<int32_t>(value);
      return kOk;
    case QTN_RECORD_SET_OPTIONS:
      facts_.options = ValueAs<qtnRecordOptions>(value);
      return kOk;
    case QTN_RECORD_SET_OWN_CHANNEL:
      facts_.own_channel = KeyOf(ValueAs<qtnChannelInfo>(value));
      return kOk;

    case QTN_RECORD_SET_CHANNEL_INFO:
      return InvokeOrCacheParamCmd(QTN_PARAM_CHANNEL_INFO, ValueAs<qtnChannelInfo>(value));
    case QTN_RECORD_SET_MEETING_INFO:
      return InvokeOrCacheParamCmd(QTN_PARAM_MEETING_INFO, ValueAs<qtnMeetingInfo>(value));
    case QTN_RECORD_SET_FLASH_DETECT:
      return InvokeOrCacheParamCmd(QTN_PARAM_FLASH_DETECT, ValueAs<qtnFlashDetectInfo>(value));
    case QTN_RECORD_SET_VIDEO_TRANSPARENCY:
      return InvokeOrCacheParamCmd(QTN_PARAM_VIDEO_TRANSPARENCY,
                                   ValueAs<qtnVideoTransparencyInfo>(value));
    case QTN_RECORD_SET_CTRL_INFO:
      return InvokeOrCacheParamCmd(QTN_PARAM_CTRL_INFO, ValueAs<qtnCtrlInfo>(value));

    case QTN_RECORD_SET_LAYOUT:
      return SetLayout(ValueAs<qtnChannelEntry>(value));
    case QTN_RECORD_SET_CHANNEL_TABLE:
      return SetChannelTable(ValueAs<qtnChannelTable>(value));
    case QTN_RECORD_SET_AVATAR:
      // This goes straight to the node, with neither a turn nor a place in the cache. Before there
      // is a node it is dropped, and the answer is kOk.
      return SendToNode(QTN_PARAM_PICTURE_SET, value);
    case QTN_RECORD_SET_STICKY_SAMPLES:
      return SetStickySamples(ValueAs<qtnSampleTable>(value));
    case QTN_RECORD_SET_BACKGROUND:
    case QTN_RECORD_SET_NO_BACKGROUND:
      return SetBackground(id, ValueAs<qtnBackSplashPic>(value));
    case QTN_RECORD_SET_VIDEO_MASK:
      return SetVideoMask(ValueAs<qtnVideoMaskInfo>(value));
    case QTN_RECORD_SET_USER_INFO:
      return SetUserInfo(ValueAs<qtnUserInfo>(value));
    case QTN_RECORD_SET_USER_INFO_ENDED:
      return EndUserInfo(ValueAs<qtnUserInfo>(value));
    case QTN_RECORD_SET_CAPTION:
      return SetCaption(ValueAs<qtnCaptionInfo>(value));
    default:
      return kOk;
  }
}

result_t qtnCMediaRecordImpl::GetValue(int32_t id, void* value) {
  switch (id) {
    case QTN_RECORD_GET_HAS_AVATAR:
      // Without a node the host's record stays as it was, and the answer is still kOk.
      return SendToNode(QTN_PARAM_PICTURE_HAS, value);
    case QTN_RECORD_GET_HAS_NAME_PICTURE:
      return SendToNode(QTN_PARAM_FLAG_QUERY, value);
    case QTN_RECORD_GET_IDS:
      return AnswerIdRequest(ValueAs<qtnIdRequest>(value));
    default:
      return kOk;
  }
}

result_t qtnCMediaRecordImpl::SendToNode(uint32_t param_id, void* value) {
  return node_ != nullptr ? node_->SetParam(param_id, value) : kOk;
}

// During a run the record goes to the node in its turn. Otherwise it is kept under its param id,
// where a second record of the same id replaces the first. The record is taken by value so that a
// waiting event holds its own copy.
template <typename Record>
result_t qtnCMediaRecordImpl::InvokeOrCacheParamCmd(uint32_t param_id, Record record) {
  if (state_ == QTN_STATE_RUN) {
    return SetInTurn(record.time,
                     [this, param_id, record]() mutable { return SendToNode(param_id, &record); });
  }
  param_cache_.Keep(param_id, record);
  return kOk;
}

result_t qtnCMediaRecordImpl::SetFolder(const qtnPathInfo& path) {
  // A refused path returns here, before the recording folder is changed.
  if (!folder_settings_.SetOutputFolder(TextOf(path))) return Result(0x170, Kind::kBadPath);
  folder_settings_.recording_folder = folder_settings_.output_folder;
  return kOk;
}

result_t qtnCMediaRecordImpl::SetLayout(qtnChannelEntry& layout) {
  // One entry is handled as a table of one, stamped with the entry's own time. The word is cleared
  // in the host's record itself.
  layout.word = 0;
  return SetChannelTable({.reserved = 0, .count = 1, .time = layout.time, .entries = &layout});
}

result_t qtnCMediaRecordImpl::SetChannelTable(const qtnChannelTable& table) {
  if (table.count < 0) return kOk;
  // The table is taken over at once, even outside a run, where it just stays in `layout_table_`. A
  // bad table is refused here, before anything can be queued.
  QTN_RETURN_IF_FAILED(layout_table_.Assign(table, facts_.own_channel));
  if (state_ != QTN_STATE_RUN) return kOk;
  // As it is now: a later table may come before this one is sent.
  return SetInTurn(table.time,
                   [this, layouts = layout_table_]() mutable { return layouts.SendTo(*node_); });
}

result_t qtnCMediaRecordImpl::SetStickySamples(const qtnSampleTable& table) {
  if (table.count < 1 || table.samples == nullptr) return Result(0x480, Kind::kBadArgument);
  const sticky_samples_t::assigned_t assigned = sticky_samples_.Assign(table);
  // A table counts once, however many of its samples were copied.
  if (assigned.copied_any) ++facts_.sticky_tables;
  // Outside a run nothing waits, so the push is tried at once, and the sample path drops the
  // samples while it is shut.
  if (!WaitsForTheSound(table.time)) {
    RepushStickySamples(sticky_samples_, table.time);
  } else {
    // As they are now: a later table may come before these are pushed.
    waiting_events_.Add([this, samples = sticky_samples_, time = table.time]() mutable {
      RepushStickySamples(samples, time);
    });
  }
  return assigned.last_result;
}

// `samples` is either the recorder's own set or the copy that a waiting event holds. The stamped
// records point into it, so it must stay unchanged until the loop ends. What a push answers is not
// passed on.
void qtnCMediaRecordImpl::RepushStickySamples(sticky_samples_t& samples, int64_t time) {
  for (qtnSampleInfo& sample : samples.StampedAt(time)) sample_path_.Push(sample);
}

result_t qtnCMediaRecordImpl::SetBackground(int32_t id, qtnBackSplashPic& picture) {
  // The id decides, whatever the host left in this field.
  picture.no_picture = id == QTN_RECORD_SET_NO_BACKGROUND ? 1 : 0;
  auto unit = std::make_unique<backsplash_unit_t>();
  // Loading comes first, so a picture that cannot be loaded is neither counted nor stored, and the
  // background set before it stays.
  QTN_RETURN_IF_FAILED(unit->Load(picture));
  ++facts_.backgrounds;

  // Only the time and the value travel on to the node; all other fields stay zero.
  qtnBackSplashPic setting{};
  setting.time = picture.time;
  setting.value = picture.value;
  if (state_ != QTN_STATE_RUN) {
    // Outside a run the unit can be stored right away, while the setting is kept in the cache.
    resource_store_.Set(kBackgroundKey, picture.time, std::move(unit));
    return InvokeOrCacheParamCmd(QTN_PARAM_BACKSPLASH, setting);
  }
  // Unit and setting travel in one event, so a waiting background does not replace the present one
  // early. The unit is stored before the node hears of the setting. SendToNode is called directly,
  // because the event has already had its turn.
  return SetInTurn(picture.time, [this, unit = std::move(unit), setting]() mutable {
    resource_store_.Set(kBackgroundKey, setting.time, std::move(unit));
    return SendToNode(QTN_PARAM_BACKSPLASH, &setting);
  });
}

result_t qtnCMediaRecordImpl::SetVideoMask(const qtnVideoMaskInfo& mask) {
  ++facts_.video_masks;
  auto unit = std::make_unique<videomask_unit_t>();
  QTN_RETURN_IF_FAILED(unit->Load(mask));
  // The mask is only put in the store, and no parameter goes to the node. Outside a run this
  // happens at once.
  return SetInTurn(mask.time, [this, time = mask.time, unit = std::move(unit)]() mutable {
    resource_store_.Set(kVideoMaskKey, time, std::move(unit));
    return kOk;
  });
}

result_t qtnCMediaRecordImpl::SetUserInfo(const qtnUserInfo& user) {
  std::optional<channel_entry_t> picture;
  if (user.picture != nullptr) {
    picture.emplace();
    picture->time = user.time;
    picture->kind = user.kind;
    picture->variant = user.variant;
    picture->picture.Assign(BytesAt(user.picture, user.picture_length));
    picture->rect = user.rect;
    picture->base = {static_cast<int32_t>(user.base_width), static_cast<int32_t>(user.base_height)};
  }
  // The name is set even when the picture is refused, and the host learns of that at once.
  const result_t picture_result =
      picture ? channel_info_mgr_t::CheckPicture(KeyOf(user), *picture) : kOk;
  // The event then sets the name alone. For a good name with a bad picture, SetText runs and the
  // host gets the error of CheckPicture.
  if (Failed(picture_result)) picture.reset();
  // A failure of the event itself, if it ran at once, is returned ahead of the picture's result.
  QTN_RETURN_IF_FAILED(
      SetInTurn(user.time,
                [this, key = KeyOf(user), time = user.time, kind = user.kind,
                 name = std::string(FieldText(user.name)), picture = std::move(picture)]() mutable {
                  channel_store_.SetText(key, time, kind, name);
                  return picture ? channel_store_.SetPicture(key, std::move(*picture)) : kOk;
                }));
  return picture_result;
}

// It takes its turn like SetUserInfo, so an end set after a waiting start cannot overtake it.
result_t qtnCMediaRecordImpl::EndUserInfo(const qtnUserInfo& user) {
  return SetInTurn(user.time, [this, key = KeyOf(user), time = user.time, kind = user.kind] {
    channel_store_.RemoveAt(key, time, kind);
    return kOk;
  });
}

result_t qtnCMediaRecordImpl::SetCaption(qtnCaptionInfo& caption) {
  // Captions are not cached: one set outside a run is dropped, and the host is told kOk.
  if (state_ != QTN_STATE_RUN) return kOk;
  if (caption.length > QTN_MAX_CAPTION_LENGTH) caption.length = QTN_MAX_CAPTION_LENGTH;
  // The text ends at its first null or at the maximum length, so a field without a terminator is
  // not read beyond that.
  const std::string_view text(caption.text, strnlen(caption.text, QTN_MAX_CAPTION_LENGTH));
  return SetInTurn(caption.time, [this, time = caption.time, duration = caption.duration,
                                  text = std::string(text)] {
    caption_store_.Add(time, duration, text);
    return kOk;
  });
}

result_t qtnCMediaRecordImpl::AnswerIdRequest(const qtnIdRequest& request) {
  if (request.operation == QTN_IDS_ALLOCATE) return id_pool_.AllocIds(request);
  if (request.operation != QTN_IDS_RELEASE) return Result(0x273, Kind::kWrongType);
  // A release goes by the owner alone.
  id_pool_.ReleaseIds(request.owner);
  return kOk;
}

}  // namespace qTarnel
