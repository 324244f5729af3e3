/*
 * Checks what the program asks of its platform: preferences, a lasting machine id, renaming and
 * the loading of modules. The tests work on real files, mostly in temporary folders, and so depend
 * on Linux paths such as /proc/self/exe and /dev/null.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/file_tool.h"
#include "foundation/platform/file_system.h"
#include "foundation/platform/module.h"
#include "foundation/platform/preferences.h"
#include "foundation/platform/system_info.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

using testing::MatchesRegex;
using testing::Optional;

constexpr char kUuidPattern[] = "[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}";

TEST(Platform, ReadsPreferencesFromTheConfigurationFolder) {
  const temp_folder_t config;
  // The variable stays set for the rest of the process, so later reads of preferences look here
  // too.
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  std::string value;
  EXPECT_EQ(PreferenceReader::GetString("CleanTemp", value), 356u);

  // The last line for a key wins, blanks around the equals sign are dropped, and CleanTemps must
  // not be taken for CleanTemp. A value of 256 characters is too long and gives the same 356 as a
  // missing one.
  WriteFile(config / "tarnel/preferences",
            "CleanTemp=1\nCleanTemp = 0\nCleanTemps=2\nLong=" + std::string(256, 'x'));
  EXPECT_EQ(PreferenceReader::GetString("CleanTemp", value), kOk);
  EXPECT_EQ(value, "0");
  EXPECT_EQ(PreferenceReader::GetString("Long", value), 356u);
}

TEST(Platform, AMachineWithoutAnIdGetsOneThatLasts) {
  EXPECT_THAT(GetPlatformUUID(), Optional(MatchesRegex(kUuidPattern)));

  const temp_folder_t state;
  const std::optional<std::string> id = GetStandInUUID(state / "one/");
  EXPECT_THAT(id, Optional(MatchesRegex(kUuidPattern)));
  // The same folder gives the same id, so it was stored. Another folder gives another, so it isn't
  // computed from the machine.
  EXPECT_EQ(GetStandInUUID(state / "one/"), id);
  EXPECT_NE(GetStandInUUID(state / "two/"), id);
  // No folder can be made under /dev/null, and an id that can't be kept is not handed out.
  EXPECT_EQ(GetStandInUUID("/dev/null/"), std::nullopt);
}

TEST(Platform, MovesAFileOnlyToAFreeName) {
  const temp_folder_t folder;
  WriteFile(folder / "old", "older copy");
  WriteFile(folder / "taken", "the only copy");

  EXPECT_FALSE(RenameWithoutReplacing(folder / "old", folder / "taken"));
  EXPECT_EQ(ReadFile(folder / "taken"), "the only copy");
  // This also shows that the refused move left the source in place.
  EXPECT_TRUE(RenameWithoutReplacing(folder / "old", folder / "free"));
  EXPECT_EQ(ReadFile(folder / "free"), "older copy");
  EXPECT_FALSE(file_tool_t::exists(folder / "old"));
}

TEST(Platform, LooksForModulesOnlyBesideItself) {
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
  EXPECT_TRUE(std::filesystem::equivalent(LocateOwnBundleDir().value(), program.parent_path()));

  // The loader would find this name on its search path, so only a lookup limited to the program's
  // own folder fails.
  const module_t on_the_library_path("libc.so.6");
  EXPECT_FALSE(on_the_library_path.IsLoaded());
  EXPECT_EQ(on_the_library_path.GetSymbol("malloc"), nullptr);
}

}  // namespace
}  // namespace qTarnel
