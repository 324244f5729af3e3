// The converting half of "meeting.h".
#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "tests/support/meeting.h"
#include "tests/support/waiting.h"

namespace qTarnel {

std::unique_ptr<qtnITarnel, interface_deleter_t> MakeConverter(test_host_t& host,
                                                               create_converter_t create) {
  qtnITarnel* converter = nullptr;
  EXPECT_EQ(create(&converter), kOk);
  EXPECT_EQ(converter->Set(QTN_CONVERT_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&host)), kOk);
  int32_t report_files = 1;
  EXPECT_EQ(converter->Set(QTN_CONVERT_SET_REPORT_FILES, &report_files), kOk);
  return std::unique_ptr<qtnITarnel, interface_deleter_t>(converter);
}

void PollUntil(qtnITarnel& converter, const std::function<bool()>& done) {
  const bool finished = WaitUntil([&] {
    SleepMs(4);
    timer_clock_t::Advance(std::chrono::seconds(1));
    converter.Poll();
    return done();
  });
  EXPECT_TRUE(finished) << "the converter did not come to an end";
}

conversion_t Convert(const std::string& folder, const convert_options_t& options) {
  test_host_t host;
  const auto converter = MakeConverter(host, options.create);
  int32_t keep = options.keep_raw_files;
  int32_t skip = options.skip_verification;
  converter->Set(QTN_CONVERT_SET_KEEP_RAW_FILES, &keep);
  converter->Set(QTN_CONVERT_SET_SKIP_VERIFICATION, &skip);
  if (options.configure) options.configure(*converter);

  qtnTaskOption option = QTN_DEFAULT_TASK_OPTION;
  qtnPathInfo source = PathInfo(folder);
  qtnPathInfo name = PathInfo(options.name);
  qtnPathInfo output = PathInfo(options.output_folder.empty() ? folder : options.output_folder);
  const result_t added = converter->AddTask(&option, &source, &name, &output);
  if (Failed(added)) return {added};

  EXPECT_EQ(converter->Init(), kOk);
  PollUntil(*converter, [&] {
    return !host.statuses.empty() &&
           (host.statuses.back().percent == 100 || host.statuses.back().result != kOk);
  });
  const result_t result =
      host.statuses.empty() ? Result(Kind::kNotReady) : host.statuses.back().result;
  return {result, std::move(host.statuses), std::move(host.made)};
}

}  // namespace qTarnel
