// Runs the fuzz targets without a fuzzer, so that every build keeps them and their findings alive.
#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

class FuzzTarget : public testing::TestWithParam<const fuzz_target_t*> {};

TEST_P(FuzzTarget, AcceptsItsSeedsAndSurvivesWhatOnceBrokeIt) {
  const fuzz_target_t& target = *GetParam();
  for (const std::string& seed : target.make_seeds()) EXPECT_TRUE(target.run(TextBytes(seed)));
  EXPECT_FALSE(target.run({}));

  const std::string folder = TARNEL_FUZZ_FINDINGS + std::string(target.name) + "/";
  for (const std::string& name : ListFiles(folder)) target.run(TextBytes(ReadFile(folder + name)));
}

INSTANTIATE_TEST_SUITE_P(, FuzzTarget, testing::ValuesIn(kFuzzTargets),
                         [](const auto& test) { return std::string(test.param->name); });

}  // namespace
}  // namespace qTarnel
