// Gives every test a home folder of its own, so that none reads the user's preferences or leaves a
// log behind.
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

#include "tests/support/files.h"

namespace qTarnel {
namespace {

class private_home_t : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    setenv("HOME", home_.emplace().Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
  }
  void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

  std::optional<temp_folder_t> home_;
};

}  // namespace
}  // namespace qTarnel

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new qTarnel::private_home_t);
  return RUN_ALL_TESTS();
}
