/*
 * Checks which log file a line ends up in, how it is laid out there, and which result codes are
 * passed on to the host. A line goes to the logger that is current on its thread, and a thread
 * takes over the logger of the scope in which it was started. The tests therefore open and close
 * scopes around Start and look at the loggers and files afterwards.
 */
#include "foundation/log.h"

#include <gmock/gmock.h>

#include "foundation/native_trace.h"
#include "foundation/platform/system_info.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

struct failing_body_t : runable_if {
  void Run() override { LogError("[T%d]", 1); }
};

TEST(Log, TheFirstLineOfARunCreatesItsFileAndANoticeIsMarkedAsOne) {
  LogError("outside any run");
  const auto logger = std::make_shared<task_logger_t>();
  const current_logger_scope_t scope(logger);
  logger->SetFolder("/out", 2);
  // Neither the line logged outside a run nor the choice of a folder has made a file yet.
  EXPECT_THAT(ListFiles(GetDiagnosticReportsDir()), ElementsAre());

  LogNotice("%s", std::string(3000, 'x').c_str());
  EXPECT_FALSE(logger->Has(LogFlag::kError));
  EXPECT_THAT(ListFiles(GetDiagnosticReportsDir()),
              ElementsAre(MatchesRegex("dwrcrash_xcodeerror_[0-9]{8}_[0-9]{5}_[0-9]+\\.log")));
  LogError("[T%d]", 3);
  const std::string log = ReadLogs();
  // The heading and the notice's prefix contain no x, so the first one found begins the text.
  const size_t text = log.find('x');
  EXPECT_THAT(log.substr(0, text),
              MatchesRegex("task 2-[0-9.]+: /out/\n../../.... ..:..:..:... notice : "));
  const size_t error = log.find('\n', text) + 1;
  // Of the 3000 characters 2046 are kept, and the newline still follows them.
  EXPECT_EQ(log.substr(text, error - text), std::string(2046, 'x') + '\n');
  EXPECT_THAT(log.substr(error), MatchesRegex("../../.... ..:..:..:... : \\[T3\\]\n"));
}

TEST(Log, AnErrorMarksTheRunThatStartedItsThreadAndNoOther) {
  failing_body_t body;
  // Neither logger exists yet, so it must be Start, not construction, that picks the run.
  runable_t thread(body);
  const logged_run_t innocent;
  std::shared_ptr<task_logger_t> guilty = std::make_shared<task_logger_t>();
  {
    const current_logger_scope_t scope(guilty);
    ASSERT_EQ(thread.Start(), kOk);
  }
  thread.Join();
  EXPECT_TRUE(guilty->Has(LogFlag::kError));
  EXPECT_FALSE(innocent.HasError());
}

TEST(Log, AThreadWritesToItsRunEvenOnceTheRunHasLetGoOfIt) {
  struct : runable_if {
    void Run() override {
      // Holds the thread back until the test has dropped its own reference, so that the thread's
      // is the last one.
      go.Wait();
      LogError("[T%d]", 2);
    }
    wakeup_t go;
  } body;
  runable_t thread(body);
  std::weak_ptr<task_logger_t> run;
  {
    const auto logger = std::make_shared<task_logger_t>();
    const current_logger_scope_t scope(logger);
    run = logger;
    ASSERT_EQ(thread.Start(), kOk);
  }
  body.go.Notify();
  thread.Join();
  // The thread has to release the logger when it ends, or the run would never be closed.
  EXPECT_TRUE(run.expired());
  EXPECT_THAT(ReadLogs(), HasSubstr("[T2]\n"));
}

TEST(Log, RotatesThroughAHundredFiles) {
  const temp_folder_t folder;
  qtnCNativeTrace trace(folder.Path(), "log_4711.log", 2);
  for (int line = 0; line < 201; ++line) trace.Trace(0, 3, std::to_string(line).c_str(), 1);
  trace.Trace(0, QTN_TRACE_WARNING, "careful", 8);

  EXPECT_EQ(ReadFile(folder / "log_4711.log"), "0\n1\n");
  EXPECT_EQ(ReadFile(folder / "log_0099.log"), "198\n199\n");
  EXPECT_THAT(ReadFile(folder / "log_0000.log"),
              MatchesRegex("200\n.* Tarnel \\[[0-9]+\\]\tWARNING careful\n"));
}

TEST(Result, OnlyLastingFailuresReachTheHost) {
  // Both lists hold neighbours that mark the edges: 150 is hidden but 151 shown, 227 shown but 228
  // hidden, 355 hidden but 356 shown.
  for (const result_t hidden : {0xBD0005, 149, 150, 0x370099, 154, 228, 355}) {
    EXPECT_EQ(ResultForHost(hidden), kOk) << hidden;
  }
  for (const result_t shown : {100, 0xEA0079, 151, 227, 356, 613}) {
    EXPECT_EQ(ResultForHost(shown), shown);
  }
}

}  // namespace
}  // namespace qTarnel
