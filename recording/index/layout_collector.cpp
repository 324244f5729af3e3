#include "recording/index/layout_collector.h"

#include <cmath>
#include <utility>

#include "pipeline/media_type.h"

namespace qTarnel {
namespace {

constexpr size_t kMaxShareTiles = 7;
constexpr size_t kMaxShareGalleryTiles = 50;
// A gallery's grid is at most 10 x 10; a larger one shows its first tiles.
constexpr size_t kMaxGalleryTiles = 100;
// Far more than fit into a picture. Every change of a setting copies them.
constexpr size_t kMaxExtras = 1024;
// Beyond any picture and any fraction of a container, yet safe to scale and add in 32 bits.
constexpr int32_t kMaxCoordinate = 2 * QTN_WHOLE_CONTAINER;
constexpr float kSmallestLevelChange = 1e-5f;

int32_t BoundedCoordinate(int32_t value) {
  return std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
}

float BoundedLevel(float level) { return std::isnan(level) ? 1 : std::clamp(level, 0.0f, 1.0f); }

layout_entry_t MakeTile(const event_record_t& chunk, bytes_t payload, int64_t time) {
  const bool has_payload = chunk.payload_kind == PayloadKind::kTile;
  const auto extra = LoadPrefix<tile_payload_t>(has_payload ? payload : bytes_t());
  return {.meeting = chunk.meeting,
          .channel = chunk.channel,
          .time = time,
          .type = chunk.type,
          .flags = chunk.size_word,
          .rect = {BoundedCoordinate(chunk.area.x), BoundedCoordinate(chunk.area.y),
                   BoundedCoordinate(chunk.area.width), BoundedCoordinate(chunk.area.height)},
          .compose_flags = extra.value,
          .blend_mode = extra.blend_mode,
          .alpha_fill = extra.alpha_fill,
          .alpha = BoundedLevel(extra.alpha)};
}

// True when the view changes: between cameras and a shared screen, or to another screen.
bool CompareLayout(const layout_entry_t& before, const layout_entry_t& main) {
  if (!media_type_t{before.type}.IsVideo() || !media_type_t{main.type}.IsVideo()) return false;
  if (before.IsShare() && main.IsShare()) return before.channel != main.channel;
  return before.IsShare() != main.IsShare();
}

// A refresh has no tile of its own. It repeats a neighbour's main tile, so that it is usable.
void MergeRefresh(index_record_t refresh, layout_entry_t main, view_t& view) {
  main.time = refresh.time;
  refresh.count = 1;
  refresh.entries = {main};
  view.layouts.push_back(std::move(refresh));
}

bool IsFullShareLayout(const index_record_t& layout) {
  const bool gallery = layout.kind == QTN_LAYOUT_SHARE_GALLERY;
  return layout.ShowsShare() &&
         layout.entries.size() >= (gallery ? kMaxShareGalleryTiles : kMaxShareTiles);
}

}  // namespace

layout_collector_t::layout_collector_t(segment_draft_t& draft, int64_t earliest)
    : draft_(draft),
      first_view_(draft.views.size()),
      earliest_(earliest),
      layout_time_(earliest - 1),
      taken_time_(earliest - 1) {}

void layout_collector_t::AddTile(const event_record_t& chunk, bytes_t payload) {
  const bool is_main = chunk.value == 0;
  if (is_main) taken_time_ = layout_time_;
  const layout_entry_t tile = MakeTile(chunk, payload, std::max(chunk.time, taken_time_ + 1));
  if (tile.IsShare()) draft_.segment.share_times[tile.channel] = tile.time;
  if (!is_main) return AddFurtherTile(tile);

  layout_time_ = tile.time;
  const auto kind = static_cast<int32_t>(chunk.Code());
  if (kind == QTN_LAYOUT_EMPTY || tile.type == QTN_MEDIA_AUDIO) {
    AddRefresh(tile.time, kind);
  } else {
    BeginLayout(kind, chunk.CodeValue(), tile);
  }
}

void layout_collector_t::BeginLayout(int32_t kind, size_t tile_count, layout_entry_t tile) {
  if (tile.Has(QTN_TILE_CONTAINER)) {
    tile.flags &= ~QTN_TILE_SUB_TILE;
    tile.type = QTN_MEDIA_SHARE;
    draft_.segment.flags |= kSegmentFitsShare;
    has_container_ = true;
  }
  if (tile.IsShare() && !first_share_) first_share_ = tile;
  if (!HasViews() || CompareLayout(LastLayout().entries.front(), tile)) BeginView(tile);

  index_record_t layout = {
      .time = tile.time, .kind = kind, .count = 1, .control = control_, .flash = flash_};
  ApplyTransparency(layout);
  layout.entries.reserve(std::min(tile_count, kMaxGalleryTiles));
  layout.entries.push_back(tile);
  draft_.views.back().layouts.push_back(std::move(layout));
  takes_tiles_ = true;
}

void layout_collector_t::BeginView(const layout_entry_t& main) {
  view_t& view = draft_.views.emplace_back();
  for (index_record_t& refresh : pending_) MergeRefresh(std::move(refresh), main, view);
  pending_.clear();
}

void layout_collector_t::AddFurtherTile(const layout_entry_t& tile) {
  if (!takes_tiles_ || (tile.IsShare() && !tile.Has(QTN_TILE_SUB_TILE))) return;
  index_record_t& layout = LastLayout();
  if (layout.time != tile.time || IsFullShareLayout(layout)) return;

  if (tile.Has(QTN_TILE_SUB_TILE) || tile.Has(QTN_TILE_CONTAINER)) {
    if (layout.extras.size() >= kMaxExtras) return;
    layout.extras.push_back(tile);
    if (tile.Has(QTN_TILE_SUB_TILE)) layout.extra_channel = tile.channel;
    draft_.segment.flags |= kSegmentFitsShare;
  } else if (layout.entries.size() < kMaxGalleryTiles) {
    layout.entries.push_back(tile);
    ++layout.count;
  }
}

void layout_collector_t::AddEmptyLayout(int64_t time) {
  taken_time_ = std::max({time, taken_time_ + 1, layout_time_ + 1});
  AddRefresh(taken_time_, QTN_LAYOUT_EMPTY);
}

// It takes its place at once where it can: a change of a setting repeats the last layout, and must
// not bring back the one before the refresh.
void layout_collector_t::AddRefresh(int64_t time, int32_t kind) {
  takes_tiles_ = false;
  if (HasViews()) {
    MergeRefresh({.time = time, .kind = kind}, LastLayout().entries.front(), draft_.views.back());
  } else {
    pending_.push_back({.time = time, .kind = kind});
  }
}

void layout_collector_t::AddPlaceholder(int64_t first_event_time) {
  const int64_t first = std::max(first_event_time, earliest_);
  const int64_t time = pending_.empty() ? first : pending_.front().time;
  view_t& view = draft_.views.emplace_back();
  view.head.time = std::min(time, first);
  MergeRefresh({.time = time, .kind = QTN_LAYOUT_EMPTY}, {.type = QTN_MEDIA_H264}, view);
}

// The layout that carries a setting from this time on; null while the segment has none.
index_record_t* layout_collector_t::LayoutToChangeAt(int64_t time) {
  if (draft_.views.empty()) return nullptr;
  if (LastLayout().time < time) {
    draft_.views.back().layouts.push_back(LastLayout());
    LastLayout().time = time;
  }
  return &LastLayout();
}

void layout_collector_t::SetControl(int64_t time, uint32_t value) {
  if (std::exchange(control_, value) == value) return;
  if (index_record_t* layout = LayoutToChangeAt(time)) layout->control = value;
}

void layout_collector_t::SetFlash(int64_t time, uint32_t value) {
  if (std::exchange(flash_, value) == value) return;
  if (index_record_t* layout = LayoutToChangeAt(time)) layout->flash = value;
}

// The layout stays as it is, but is planned anew for the background of that time.
void layout_collector_t::SetBackgroundSetting(int64_t time, uint32_t value) {
  if (std::exchange(background_setting_, value) != value) LayoutToChangeAt(time);
}

void layout_collector_t::SetTransparency(int64_t time, uint32_t value, float level) {
  level = BoundedLevel(level);
  const bool same_level = std::abs(level - transparency_.level) < kSmallestLevelChange;
  if (value == transparency_.value && (value == 0 || same_level)) return;
  transparency_ = {time, value, level};
  if (index_record_t* layout = HasViews() ? LayoutToChangeAt(time) : nullptr) {
    ApplyTransparency(*layout);
  }
}

void layout_collector_t::ApplyTransparency(index_record_t& layout) const {
  layout.transparency_time = transparency_.time;
  layout.transparency = transparency_.value;
  layout.transparency_level = transparency_.level;
}

}  // namespace qTarnel
