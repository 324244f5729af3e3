/*
 * Checks the stores that hold what the host sets until it is written to the event file or looked
 * up by time. Names and pictures are filed by participant, captions by time, masks and backgrounds
 * by key, and identities by meeting and channel. Most tests fill a store and then either drain it
 * with TakeNext(), which hands each entry out once, or ask for what is in force at a time.
 */
#include <gmock/gmock.h>

#include "recording/store/caption_store.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/resource_mgr.h"
#include "recording/store/userid_table.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

constexpr channel_key_t kAnn = {0, 1024};
// The same participant as kAnn on another channel. Lookups by this key have to find what was set
// under kAnn.
constexpr channel_key_t kAnnsScreen = {0, 1026};
constexpr channel_key_t kBob = {0, 2048};
// Half the size of the usual 1280 by 720 base and away from the origin, so that both scaling and
// offset show in the results.
constexpr rect_t kTile = {100, 50, 640, 360};

channel_entry_t Picture(int64_t time, int32_t kind, std::string_view bytes,
                        rect_t rect = {20, 680, 202, 30}, extent_t base = {1280, 720}) {
  return {.time = time,
          .kind = kind,
          .picture = buffer_t(TextBytes(bytes)),
          .rect = rect,
          .base = base};
}

// Takes everything not yet handed out, each as channel, time and kind, followed by its text, its
// picture's bytes and a mark if it ends something. A second call shows only what was set since the
// first.
std::vector<std::string> Drain(channel_info_mgr_t& store) {
  std::vector<std::string> lines;
  while (const auto taken = store.TakeNext()) {
    const channel_entry_t& entry = taken->entry;
    lines.push_back(testing::PrintToString(std::tuple(taken->key.channel, entry.time, entry.kind)) +
                    entry.text + std::string(AsText(entry.picture.Bytes())) +
                    (entry.ended ? "ended" : ""));
  }
  return lines;
}

TEST(ChannelStore, DrainsByParticipantAndKeepsTheLastEntryOfATime) {
  channel_info_mgr_t store;
  store.SetText(kBob, 5, QTN_USER_LABEL, "Bob");
  store.SetText(kAnn, 10, QTN_USER_LABEL, "An");
  store.SetText(kAnn, 10, QTN_USER_IDENTITY, "id");
  store.SetText(kAnnsScreen, 10, QTN_USER_PLACED_LABEL, "Ann");
  store.SetText({}, 10, QTN_USER_LABEL, "nobody");
  EXPECT_EQ(store.SetPicture(kAnn, Picture(10, QTN_USER_PLACED_LABEL, "old")), kOk);
  EXPECT_EQ(store.SetPicture(kAnn, Picture(10, QTN_USER_PLACED_LABEL, "new")), kOk);
  EXPECT_EQ(store.SetPicture(kBob, Picture(6, QTN_USER_LABEL, "label")), kOk);
  EXPECT_EQ(store.SetPicture({}, Picture(10, QTN_USER_LABEL, "x")), 0x051A00A8u);
  EXPECT_EQ(store.SetPicture(kBob, Picture(10, QTN_USER_LABEL, "")), 0x051C00A8u);
  // The name set through the screen's channel replaces the one set under kAnn for the same time,
  // because both label kinds share one text entry, shown with kind -1. Likewise the second picture
  // of time 10 replaces the first. Entries come by participant, then by time, with texts before
  // pictures. The name set under an empty key leaves no entry.
  EXPECT_THAT(Drain(store), ElementsAre("(1024, 10, -1)Ann", "(1024, 10, 64)id", "(1024, 10, 1)new",
                                        "(2048, 5, -1)Bob", "(2048, 6, 0)label"));
  EXPECT_TRUE(store.GetFlag(kAnnsScreen));
  EXPECT_FALSE(store.GetFlag(kBob));

  store.RemoveAt(kBob, 20, QTN_USER_LABEL);
  store.RemoveAt({0, 9 * 1024}, 20, QTN_USER_LABEL);
  store.RemoveAt({0, kEveryChannel}, 21, QTN_USER_LABEL);
  // Removing from a participant who never had anything leaves no entry. The removal for every
  // channel is filed under channel 0 and so comes first, although its time is later.
  EXPECT_THAT(Drain(store), ElementsAre("(0, 21, 0)ended", "(2048, 20, 0)ended"));
}

TEST(ChannelStore, ANameAlsoCoversTheTimeBeforeIt) {
  channel_info_mgr_t store;
  store.SetText(kAnn, 50, QTN_USER_IDENTITY, "id");
  store.SetText(kAnn, 100, QTN_USER_LABEL, "Ann");
  store.SetText(kAnn, 200, QTN_USER_LABEL, "Ann Lee");
  // The first name was set at 100, yet it answers for 60. The identity set at 50 is not taken for
  // a name.
  EXPECT_EQ(store.GetTextAt(kAnn, 60), "Ann");
  EXPECT_EQ(store.GetTextAt(kAnnsScreen, 199), "Ann");
  EXPECT_EQ(store.GetTextAt(kAnn, 200), "Ann Lee");
  EXPECT_EQ(store.GetTextAt(kBob, 200), "");
}

TEST(ChannelStore, HandsOutThePictureOfTheTimeAndSaysWhenItIsNew) {
  channel_info_mgr_t store;
  store.SetNamePic(kAnn, Picture(100, QTN_USER_PLACED_LABEL, "first"));
  channel_entry_t small = Picture(100, QTN_USER_PLACED_LABEL, "small");
  // The variant keeps this picture beside the full one of the same time and kind instead of
  // replacing it.
  small.variant = kLowResolutionVariant;
  store.SetNamePic(kAnn, small);
  store.SetNamePic(kAnn, Picture(200, QTN_USER_PLACED_LABEL, "second"));
  store.RemoveNamePicAt({0, kEveryChannel}, 300, QTN_USER_PLACED_LABEL);

  // Adds an exclamation mark when the store reports a change since the last lookup, so the order
  // of the calls below matters.
  const auto shown = [&](int64_t time, extent_t tile) {
    const placed_picture_t placed = store.GetNamePic1At(kAnnsScreen, time, RectOf(tile));
    return std::string(AsText(placed.picture)) + (placed.changed ? "!" : "");
  };
  // Unlike a name, a picture does not cover the time before it.
  EXPECT_EQ(shown(99, {640, 360}), "");
  EXPECT_EQ(shown(100, {640, 360}), "first!");
  EXPECT_EQ(shown(140, {640, 360}), "first");
  // The time is the same, but the smaller tile takes the low resolution variant, which counts as a
  // change.
  EXPECT_EQ(shown(140, {320, 180}), "small!");
  EXPECT_EQ(shown(140, {120, 120}), "");
  // No small variant was set for 200, so the full picture serves the small tile too.
  EXPECT_EQ(shown(200, {320, 180}), "second!");
  store.ResetStates();
  // After the reset the same picture counts as new again.
  EXPECT_EQ(shown(299, {320, 180}), "second!");
  EXPECT_EQ(shown(300, {320, 180}), "");
}

TEST(ChannelStore, PlacesEachKindOfPictureInsideItsTile) {
  channel_info_mgr_t store;
  store.SetNamePic(kAnn, Picture(1, QTN_USER_PLACED_LABEL, "x"));
  store.SetNamePic(kAnn, Picture(1, QTN_USER_LABEL, "x", {7, 7, 101, 21}, {}));
  store.SetNamePic(kAnn, Picture(1, QTN_USER_AVATAR_LABEL, "x", {440, 300, 400, 120}));
  const auto label = [&](const rect_t& tile, LabelAlignment alignment = LabelAlignment::kLeft) {
    return store.GetNamePic0At(kAnn, 1, tile, alignment);
  };

  // The picture's place is scaled from its base to the tile, here by half: 100 + 20 / 2 = 110 and
  // 50 + 680 / 2 = 390. The size of 101 by 15 is rounded down to even numbers.
  EXPECT_EQ(store.GetNamePic1At(kAnn, 1, kTile).rect, (rect_t{110, 390, 100, 14}));
  // A label keeps its size and its own position is ignored. It goes to the bottom left, at 410 -
  // 21 = 389, rounded down to 388, and 101 by 21 becomes 100 by 20.
  EXPECT_EQ(label(kTile).rect, (rect_t{100, 388, 100, 20}));
  // Centring uses the width before rounding: 100 + (640 - 101) / 2 is 369, made even as 368.
  EXPECT_EQ(label(kTile, LabelAlignment::kCentre).rect, (rect_t{368, 388, 100, 20}));
  EXPECT_EQ(label({0, 0, 200, 21}).rect, (rect_t{0, 0, 100, 20}));
  // The label is 101 wide, so a tile of 100 is too narrow, even though the rounded width would
  // fit.
  EXPECT_FALSE(label({0, 0, 100, 360}).HasPicture());
  // The base keeps its shape and is centred in the tile. At half size it is 640 by 360, which
  // leaves 140 above it in a square tile, so y is 140 + 300 / 2 = 290. In the tile of 1000 the
  // spare width gives 180 on the left, and x is 180 + 220 = 400.
  EXPECT_EQ(store.GetNamePic2At(kAnn, 1, {0, 0, 640, 640}).rect, (rect_t{220, 290, 200, 60}));
  EXPECT_EQ(store.GetNamePic2At(kAnn, 1, {0, 0, 1000, 360}).rect, (rect_t{400, 150, 200, 60}));
}

// A kind the store does not know is treated as a plain label both when set and when removed. That
// is why removing kind 9 ends the picture set as kind 7, and why a later label follows on from
// kind -3.
TEST(ChannelStore, FilesPicturesOfTheHostsOwnKindsAsLabels) {
  channel_info_mgr_t store;
  store.SetNamePic(kAnn, Picture(100, 7, "seven"));
  store.SetNamePic(kBob, Picture(100, -3, "minus three"));
  store.SetNamePic(kBob, Picture(200, QTN_USER_LABEL, "label"));
  store.RemoveNamePicAt(kAnn, 300, 9);
  const auto label = [&](channel_key_t key, int64_t time) {
    return std::string(
        AsText(store.GetNamePic0At(key, time, kTile, LabelAlignment::kLeft).picture));
  };

  EXPECT_EQ(label(kAnn, 150), "seven");
  EXPECT_EQ(label(kAnn, 300), "");
  EXPECT_EQ(label(kBob, 150), "minus three");
  EXPECT_EQ(label(kBob, 250), "label");
  EXPECT_FALSE(store.GetNamePic1At(kAnn, 150, kTile).HasPicture());
  EXPECT_FALSE(store.GetNamePic2At(kAnn, 150, kTile).HasPicture());
}

TEST(ChannelStore, RefusesAPictureOutsideItsTileAndLogsTenOfThem) {
  const logged_run_t run;
  channel_info_mgr_t store;
  int64_t time = 0;
  // The first starts inside the base of 1280 but ends beyond it, the second starts at its edge and
  // the third before it. The last has extreme sizes that would overflow careless sums.
  for (const rect_t& rect : {rect_t{1279, 0, 8, 4}, rect_t{1280, 0, 4, 4}, rect_t{-8, 0, 4, 4},
                             rect_t{0, 0, INT32_MAX, INT32_MIN}}) {
    store.SetNamePic(kAnn, Picture(++time, QTN_USER_PLACED_LABEL, "x", rect));
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_FALSE(store.GetNamePic1At(kAnn, time, {0, 0, 2560, 1440}).HasPicture());
    }
  }
  const std::string log = ReadLogs();
  // Scaled by 2 for the tile, 1279 and 8 become 2558 and 16, which ends at 2574, past 2560. The
  // other message gives the rectangle as it was set, against its base.
  EXPECT_THAT(log, testing::HasSubstr("rc(2558,0,16,8), T:w*h(2560,1440)"));
  EXPECT_THAT(log, testing::HasSubstr("rc(1280,0,4,4), B:w*h(1280,720)"));
  // Four rectangles are looked up three times each, which makes twelve refusals, but only ten are
  // logged. Each logged one holds a single asterisk.
  EXPECT_EQ(std::ranges::count(log, '*'), 10);
}

using taken_captions_t = std::vector<std::tuple<int64_t, uint32_t, std::string>>;

// Appends to the list, so that a test can take captions in several goes and check the whole order
// at once.
void TakeAll(caption_store_t& store, taken_captions_t& taken) {
  while (const auto next = store.TakeNext()) {
    taken.emplace_back(next->time, next->caption.duration, next->caption.text);
  }
}

TEST(CaptionStore, GivesCaptionsOutByTimeAndThoseOfOneTimeInTheOrderSet) {
  caption_store_t store;
  store.Add(1002, 60, "later");
  for (const char* text : {"one", "two", "three", "four"}) store.Add(1000, 70, text);
  store.Add(900, 80, "earlier");
  taken_captions_t taken;
  TakeAll(store, taken);
  EXPECT_THAT(taken, ElementsAre(std::tuple(900, 80, "earlier"), std::tuple(1000, 70, "one"),
                                 std::tuple(1000, 70, "two"), std::tuple(1000, 70, "three"),
                                 std::tuple(1000, 70, "four"), std::tuple(1002, 60, "later")));
}

// The writer takes captions while the host still sets more of the same time.
TEST(CaptionStore, ACaptionSetAfterOthersOfItsTimeWereTakenComesAfterThoseStillWaiting) {
  caption_store_t store;
  taken_captions_t taken;
  for (const char* text : {"same0", "same1", "same2"}) store.Add(1000, 10, text);
  const auto first = store.TakeNext();
  ASSERT_TRUE(first.has_value());
  taken.emplace_back(first->time, first->caption.duration, first->caption.text);
  // Two captions of this time are still waiting, so this one has to line up behind them.
  store.Add(1000, 10, "same3");
  TakeAll(store, taken);
  store.Add(1000, 10, "same4");
  TakeAll(store, taken);
  EXPECT_THAT(taken, ElementsAre(std::tuple(1000, 10, "same0"), std::tuple(1000, 10, "same1"),
                                 std::tuple(1000, 10, "same2"), std::tuple(1000, 10, "same3"),
                                 std::tuple(1000, 10, "same4")));

  // As the reader of the event file places them.
  caption_map_t placed;
  // The map holds one caption for a time, so each further one of 1000 moves to the next free
  // millisecond, up to 1004 for the fifth. This keeps the order only if the captions arrive in the
  // order they were set.
  for (const auto& [time, duration, text] : taken) PlaceCaption(placed, time, {text, duration});
  std::vector<std::pair<int64_t, std::string>> order;
  for (const auto& [time, caption] : placed) order.emplace_back(time, caption.text);
  EXPECT_THAT(order, ElementsAre(std::pair(1000, "same0"), std::pair(1001, "same1"),
                                 std::pair(1002, "same2"), std::pair(1003, "same3"),
                                 std::pair(1004, "same4")));
}

// The bytes belong to the parameter, which is gone when this returns. The tests read the bitmap
// later, so they rely on Load keeping its own copy.
std::unique_ptr<videomask_unit_t> Mask(std::string bytes) {
  auto unit = std::make_unique<videomask_unit_t>();
  unit->Load({.picture = bytes.data(), .picture_length = static_cast<int32_t>(bytes.size())});
  return unit;
}

TEST(ResourceStore, AUnitNeverComesIntoForceBeforeThoseSetEarlier) {
  resource_mgr_t store;
  store.Set(kVideoMaskKey, 100, Mask("replaced"));
  store.Set(kVideoMaskKey, 300, Mask("b"));
  store.Set(kVideoMaskKey, 200, Mask("c"));
  store.Set(kVideoMaskKey, 100, Mask("a"));
  const auto at = [&](int64_t time) {
    const resource_base_unit_t* unit = store.GetAt(kVideoMaskKey, time);
    return unit != nullptr ? AsText(unit->Bitmap()) : "none";
  };
  // The unit for 200 was set after the one for 300, so it waits until 300 and is then the one in
  // force. A second unit for exactly 100 takes the place of the first.
  EXPECT_THAT((std::vector{at(99), at(100), at(299), at(300)}), ElementsAre("none", "a", "a", "c"));
  EXPECT_FALSE(store.Has(kBackgroundKey));

  std::string drained;
  while (const auto taken = store.TakeNext()) drained += AsText(taken->unit->Bitmap());
  // Both units in force from 300 are still handed out, in the order they were set, while the
  // replaced one is gone.
  EXPECT_EQ(drained, "abc");
}

TEST(ResourceUnit, CopiesOrBorrowsOnlyFromItsOwnClass) {
  char bitmap[] = "sky";
  // Declared outside the block so that it outlives the unit it is copied from.
  backsplash_unit_t copy;
  {
    backsplash_unit_t original;
    ASSERT_EQ(original.Load({.data = bitmap, .length = 3, .time = 7, .width = 4}), kOk);
    ASSERT_EQ(backsplash_unit_t().BorrowFrom(original), kOk);
    ASSERT_EQ(copy.CopyFrom(original), kOk);
    EXPECT_EQ(Mask("m")->BorrowFrom(original), 0x08A000A5u);
  }
  EXPECT_EQ(copy.CopyFrom(*Mask("m")), 0x085C00A5u);
  // The refused copy above left the unit as it was, and its bytes are still there after the
  // original's end.
  EXPECT_EQ(AsText(copy.Bitmap()), "sky");
  EXPECT_EQ(copy.Desc().time, 7);

  // Loading with no_picture succeeds but empties the unit, even though data and a width are given.
  EXPECT_EQ(copy.Load({.data = bitmap, .length = 3, .no_picture = 1, .width = 4}), kOk);
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.Desc().size, extent_t());
}

// An identity set at 5000 counts from the marker at 1000, the last one strictly before it, and one
// set at 6200 counts from 5000. Each new identity gets its own block of negative channels,
// -1024000 for the first and 1024 lower for the next.
TEST(UserIdTable, AnIdentityCountsFromTheMarkerBeforeIt) {
  userid_table_t table;
  table.AddTime(1000);
  table.AddTime(5000);
  table.Add({1, 1024}, 5000, TextBytes("ann"));
  table.Add({1, 1024}, 6200, TextBytes("bob"));
  table.Add({2, 4096}, 6200, TextBytes("ann"));

  // Before the first marker a key comes back unchanged, meeting included.
  EXPECT_EQ(table.LookupAt({1, 1024}, 999), (channel_key_t{1, 1024}));
  // The offset of 5 within the participant's channels is kept.
  EXPECT_EQ(table.LookupAt({1, 1024 + 5}, 1000), (channel_key_t{0, -1024000 + 5}));
  EXPECT_EQ(table.LookupAt({1, 1024}, 5000), (channel_key_t{0, -1025024}));
  // The same identity in another meeting leads to the same channels, which is how one person is
  // followed across meetings.
  EXPECT_EQ(table.LookupAt({2, 4096}, 5000), (channel_key_t{0, -1024000}));
  // Without an identity the channel stays and only the meeting is cleared. The same holds for a
  // negative channel.
  EXPECT_EQ(table.LookupAt({3, 1024}, 5000), (channel_key_t{0, 1024}));
  EXPECT_EQ(table.LookupAt({1, -22}, 5000), (channel_key_t{0, -22}));
}

TEST(UserIdTable, RewritesTheChannelWordOfEachKindOfSideInformation) {
  userid_table_t table;
  table.Add({7, 1024}, 1, TextBytes("ann"));
  // The place of the channel in the side data for each type, counted in words of 32 bits.
  const std::pair<uint32_t, size_t> kChannelWords[] = {
      {QTN_MEDIA_H264, 0}, {QTN_MEDIA_PCM, 1}, {QTN_MEDIA_ROUTED_AVATAR, 2}, {QTN_MEDIA_CURSOR, 4}};
  for (const auto& [type, word] : kChannelWords) {
    // Every word holds the channel, so a rewrite of the wrong one would show.
    std::array<int32_t, 5> side = {1024, 1024, 1024, 1024, 1024};
    sample_t sample;
    sample.SetMediaType({type});
    sample.SetTimes({10, 0});
    sample.SetInfo({.channel = 1025, .meeting = 7});
    sample.SetSideData(kSideData, BytesOf(side));
    table.RemapSample(sample);
    // From here on the array is the expected result: one word changed and the other four as they
    // were.
    side[word] = -1024000;
    EXPECT_EQ(LoadPrefix<decltype(side)>(sample.SideBytes()), side) << type;
    // The sample's own channel is 1025, one past the participant's first, so it becomes -1024000 +
    // 1.
    EXPECT_EQ(sample.GetInfo().Key(), (channel_key_t{0, -1023999}));
  }
}

}  // namespace
}  // namespace qTarnel
