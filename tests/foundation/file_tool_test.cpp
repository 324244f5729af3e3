/*
 * Tries out the naming, claiming and checking of recording files, mostly on real files in
 * temporary folders. An output name counts up until a number is free and claims it as a ".tmp"
 * file, which is later moved to its final name. A ".tmp" without a live lock counts as abandoned
 * and is taken over, so the tests hold their locks and claims until they have looked at the
 * folder. Settings, clean-up, playlists and the boxes of MP4 files are covered as well.
 */
#include "foundation/file_tool.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>
#include <vector>

#include "foundation/file_lock.h"
#include "foundation/output_name.h"
#include "foundation/text.h"

#include "tests/support/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A box whose header claims `size` and which is `length` bytes long.
std::string Box(const char* type, char size, size_t length) {
  // The size is stored most significant byte first, ahead of the type; resize then pads with zero
  // bytes up to the wanted length, which may differ from the claimed one.
  std::string box = std::string{0, 0, 0, size}.append(type);
  box.resize(length);
  return box;
}

TEST(FolderSettings, KeepsItsFolderUnlessTheNewOneExists) {
  const temp_folder_t folder;
  const std::string bare = folder.Path().substr(0, folder.Path().size() - 1);
  folder_settings_t settings;
  // Blanks around the path are dropped and the final slash is added, as the last check shows.
  EXPECT_TRUE(settings.SetOutputFolder(std::string(2, ' ') + bare + ' '));
  for (const std::string& bad : {folder / "missing", std::string("rec"), std::string()}) {
    EXPECT_FALSE(settings.SetOutputFolder(bad)) << bad;
  }
  EXPECT_EQ(settings.output_folder, folder.Path());
}

TEST(FolderSettings, NamesCannotLeadOutOfTheFolder) {
  folder_settings_t settings = {.output_folder = "/out/"};
  // Slashes become underscores, which leaves ".." as mere characters within one file name. The tag
  // file takes the prefix but not the suffix.
  settings.SetName("../Q3/Q4");
  settings.SetNameSuffix("/x");
  EXPECT_EQ(settings.OutputPath(kTagFileName), "/out/.._Q3_Q4_quexver.tag");
  EXPECT_EQ(file_tool_t::typed_file_name(settings, 3, "", OutputKind::kVideo),
            ".._Q3_Q4_video3_x.mp4");
}

TEST(FileTool, NamesOutputFiles) {
  // The 02 is no padding: it is the 0 that ends Ann0, followed by the number 2.
  EXPECT_EQ(file_tool_t::typed_file_name({}, 2, "Ann0", OutputKind::kAudio), "audioAnn02.m4a");
  EXPECT_EQ(file_tool_t::output_path("/me/Meeting 1/", ""), "/me/Meeting 1/Quex-Meeting 1.mp4");
  EXPECT_EQ(file_tool_t::output_path("me/", "A_"), "me/A_Quex.mp4");
  EXPECT_EQ(file_tool_t::folder_name("/a/b/c"), "b");
  EXPECT_EQ(file_tool_t::folder_name("/abc"), "abc");
  EXPECT_EQ(file_tool_t::audio_file_name(0), "audio_only.m4a");
  EXPECT_EQ(file_tool_t::audio_file_name(2), "audio_only_2.m4a");
  for (const char* name : {"audio_only.m4a", "audio_only_12.m4a"}) {
    EXPECT_TRUE(file_tool_t::is_audio_file_name(name)) << name;
  }
  for (const char* name : {"audio_only_.m4a", "audio_only_x.m4a", "audio_only.mp4", "audio1.m4a"}) {
    EXPECT_FALSE(file_tool_t::is_audio_file_name(name)) << name;
  }

  // With "video" and ".mp4" the name outgrows 1024 characters; it is not cut but left empty,
  // although length says 1024.
  const name_record_t too_long =
      file_tool_t::typed_name_record({.name_prefix = std::string(1020, 'x')}, OutputKind::kVideo);
  EXPECT_EQ(too_long.length, 1024u);
  EXPECT_STREQ(too_long.text, "");
}

output_name_t Numbered(const temp_folder_t& folder) {
  auto rule = [](uint32_t number) { return Format("a%u.mp4", number); };
  return output_name_t(folder.Path(), rule, 1, VideoAndCaptions(folder.Path(), rule));
}

TEST(OutputName, TakesTheFirstNumberWhoseFileAndCompanionsAreFree) {
  const temp_folder_t folder;
  WriteFile(folder / "a1.mp4", "an earlier meeting");
  WriteFile(folder / "a2.vtt", "an earlier meeting's captions");
  WriteFile(folder / "a3.mp4.tmp", "still being written");
  file_lock_t writer(folder / "a3.mp4.tmp");
  ASSERT_TRUE(writer.TryLockExclusivelyForSure());
  WriteFile(folder / "a4.mp4.tmp", "left by a writer that is gone");

  // Number 1 has its video, 2 has captions, 3 has a ".tmp" under a live lock, and 4 has only an
  // abandoned ".tmp", which is emptied and reused.
  output_name_t name = Numbered(folder);
  std::optional<claimed_file_t> claim = CreateUnderFreeName(name);
  ASSERT_TRUE(claim);
  EXPECT_EQ(name.Path(), folder / "a4.mp4");
  EXPECT_EQ(ReadFile(folder / "a4.mp4.tmp"), "");
  claim->stream->Close();

  // A name that appears meanwhile is not replaced either.
  WriteFile(folder / "a4.mp4", "made meanwhile");
  // Number 4 is taken by now, so the move goes on to 5 and updates the name.
  EXPECT_TRUE(MoveToFreeName(claim->stream->Path(), name));
  EXPECT_EQ(name.Path(), folder / "a5.mp4");
  EXPECT_THAT(ListFiles(folder.Path()),
              ElementsAre("a1.mp4", "a2.vtt", "a3.mp4.tmp", "a4.mp4", "a5.mp4"));
  EXPECT_EQ(ReadFile(folder / "a3.mp4.tmp"), "still being written");

  // Common file systems allow 255 characters in a name, so creating this one fails and the call
  // must give up.
  output_name_t too_long(folder / std::string(300, 'x'));
  EXPECT_FALSE(CreateUnderFreeName(too_long));
}

// The video of a group takes its name last, so its ".tmp" without its name marks the files named
// before it as unfinished.
TEST(OutputName, TakesOverAGroupThatAWriterThatIsGoneLeftUnfinished) {
  const temp_folder_t folder;
  const auto group = [&](uint32_t number) {
    return std::vector<std::string>{folder / Format("v%u.mp4", number),
                                    folder / Format("v%u.vtt", number),
                                    folder / Format("s%u.m4a", number)};
  };
  for (const char* name : {"v1.mp4.tmp", "v1.vtt", "s1.m4a", "v2.mp4.tmp", "v2.vtt", "v3.vtt"}) {
    WriteFile(folder / name, name);
  }
  file_lock_t writer(folder / "v2.mp4.tmp");
  ASSERT_TRUE(writer.TryLockExclusivelyForSure());

  auto sound = [](uint32_t number) { return Format("s%u.m4a", number); };
  std::vector<claimed_file_t> claims;
  // From 1, the abandoned group is cleared and its number reused. From 2, the lock keeps 2 and the
  // lone captions keep 3, so the sound file gets 4.
  for (const auto& [first, number] : {std::pair{1u, 1u}, {2u, 4u}}) {
    output_name_t name(folder.Path(), sound, first, group);
    std::optional<claimed_file_t> claim = CreateUnderFreeName(name);
    ASSERT_TRUE(claim);
    EXPECT_EQ(name.Number(), number) << first;
    claims.push_back(std::move(*claim));
  }
  // What a live writer holds, and captions without a writer's ".tmp" beside them, are not touched.
  EXPECT_THAT(ListFiles(folder.Path()),
              ElementsAre("s1.m4a.tmp", "s4.m4a.tmp", "v2.mp4.tmp", "v2.vtt", "v3.vtt"));
}

TEST(OutputName, WritersThatRaceForANameEachGetOneOfTheirOwn) {
  constexpr int kWriters = 8;
  const temp_folder_t folder;
  WriteFile(folder / "a1.mp4.tmp", "left by a writer that is gone");
  std::vector<std::optional<claimed_file_t>> claims(kWriters);
  std::vector<std::string> paths(kWriters);
  {
    // Leaving this block joins the writers, so their results are complete before the checks. Each
    // one fills only its own element of vectors sized beforehand, so they need no lock.
    std::vector<std::jthread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
      writers.emplace_back([&, writer] {
        output_name_t name = Numbered(folder);
        claims[writer] = CreateUnderFreeName(name);
        paths[writer] = name.Path();
      });
    }
  }
  for (const auto& claim : claims) ASSERT_TRUE(claim && claim->stream->IsOpen());
  EXPECT_EQ(std::set(paths.begin(), paths.end()).size(), kWriters);
  // A ninth file would mean that the abandoned a1.mp4.tmp was passed over instead of reused.
  EXPECT_EQ(ListFiles(folder.Path()).size(), kWriters);
  for (const std::string& path : paths) EXPECT_TRUE(file_tool_t::exists(path + ".tmp")) << path;
}

TEST(FileTool, RestoresOlderNamesButNeverOverARawFile) {
  const temp_folder_t folder;
  WriteFile(folder / "0A7E44D93B1C6F20d5E871BC2F49A0D7.quex", "old media");
  WriteFile(folder / "03F9C61B7D2E58A4E0C37B96A1D4E25F.quex.tmp", "old events");
  WriteFile(folder / "kelvoro_01.quex", "the only copy");

  // The call returns true although kelvoro_01.quex is taken and must keep its contents;
  // kelvoro_02.quex is free and receives the older events file.
  EXPECT_TRUE(file_tool_t::restore_record_names(folder.Path()));
  EXPECT_EQ(ReadFile(folder / "kelvoro_01.quex"), "the only copy");
  EXPECT_EQ(ReadFile(folder / "kelvoro_02.quex"), "old events");
}

// A file in the way is no folder, and the host's standard output is none of the module's.
TEST(FileTool, CreatesAFolderOnlyWhereNoFileIsInTheWay) {
  const temp_folder_t folder;
  WriteFile(folder / "a file", "x");
  const std::pair<std::string, bool> cases[] = {
      {folder / "new", true},     {folder / "new/", true},     {folder / "new", true},
      {folder / "a file", false}, {folder / "a file/", false}, {folder / "no/such/", false},
  };
  testing::internal::CaptureStdout();
  for (const auto& [path, created] : cases) {
    // Successful calls need not reset errno, so an old value could pass for this call's reason.
    errno = 0;
    EXPECT_EQ(file_tool_t::create_dir(path), created) << path;
    // Which says why.
    if (!created) {
      EXPECT_NE(errno, 0) << path;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadFile(folder / "a file"), "x");
}

TEST(FileTool, CleansOnlyTheNamedRecording) {
  const temp_folder_t folder;
  for (const char* name : {"A_kelvoro_01.quex", "A_kelvoro_02.quex", "A_kelvoro_03.quex",
                           "A_quexver.tag", "A_video1.mp4", "kelvoro_01.quex"}) {
    WriteFile(folder / name, "x");
  }
  // The argument is a folder plus a name prefix: the video and the recording without that prefix
  // stay.
  file_tool_t::clean_record_files(folder / "A_");
  EXPECT_THAT(ListFiles(folder.Path()), ElementsAre("A_video1.mp4", "kelvoro_01.quex"));
}

TEST(FileTool, TellsFreeSpaceInWholeMebibytes) {
  const free_space_t space(399);
  EXPECT_EQ(file_tool_t::free_space_mb("/"), 399u);
  EXPECT_EQ(file_tool_t::free_space_mb("/no/such/folder"), 0u);
}

TEST(FileTool, APlaylistCountsOnlyWhenAllItsFilesExist) {
  const temp_folder_t folder;
  playlist_t playlist;
  EXPECT_EQ(file_tool_t::check_playlist(folder.Path(), playlist), 0x137009Cu);

  WriteFile(folder / "a.mp4", "x");
  // The missing b.mp4 is named only in a # line, which is skipped; a.mp4 counts although no line
  // break follows it.
  WriteFile(folder / "quex.m3u", "#EXTM3U\n#EXTINF:10,b.mp4\na.mp4");
  EXPECT_EQ(file_tool_t::check_playlist(folder.Path(), playlist), kOk);
  EXPECT_EQ(playlist.count, 1u);

  WriteFile(folder / "playback.m3u", "a.mp4\nb.mp4\n");
  // One missing file spoils the result, even with the good quex.m3u still in the folder.
  EXPECT_EQ(file_tool_t::check_playlist(folder.Path(), playlist), 0x154009Cu);
}

TEST(FileTool, PassesOnlyAWholeMp4FileInOrder) {
  const std::string ftyp = Box("ftyp", 24, 24);
  const std::string head = ftyp + Box("free", 16, 16) + Box("moov", 20, 20);
  // A size of 1 says that a 64-bit size follows the type. Box supplies 8 header bytes and 7 zeros,
  // and \x14 completes the value 20: 16 bytes of header and 4 of data. It stands apart because in
  // "\x14data" the escape would swallow the d and the a.
  const std::string large_mdat = Box("mdat", 1, 15) + '\x14' + "data";
  // A byte too many and a byte too few at the end give the same code. Leaving out just the free
  // box fails too, and five bytes cannot hold even an 8-byte box header.
  const std::pair<std::string, result_t> cases[] = {
      {head + Box("mdat", 32, 32), kOk},
      {head + large_mdat, kOk},
      {head + large_mdat + "x", 0x1D600A6},
      {head + Box("mdat", 32, 31), 0x1D600A6},
      {head, 0x1C600A6},
      {ftyp + Box("moov", 20, 20) + large_mdat, 0x1B900A7},
      {"short", 0x1AB009D},
  };
  const temp_folder_t folder;
  for (const auto& [contents, expected] : cases) {
    // A new run for each case keeps one case's error from counting for the next.
    const logged_run_t run;
    WriteFile(folder / "a.mp4", contents);
    EXPECT_EQ(file_tool_t::check_mp4(folder / "a.mp4"), expected);
    EXPECT_EQ(run.HasError(), expected != kOk);
  }
  EXPECT_THAT(ReadLogs(), HasSubstr("[F479]:"));
}

}  // namespace
}  // namespace qTarnel
