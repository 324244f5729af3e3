/*
 * Runs the chosen benches, or all of them, and prints one Markdown table whose rows the benches
 * add. A bench that throws ends the run with a message and a failing exit code; the rows printed
 * before it stay.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>

#include "bench/bench.h"

int main(int argc, char** argv) {
  using namespace qTarnel;
  using bench_t = std::pair<std::string, std::function<void(const bench_options_t&)>>;
  const std::vector<bench_t> benches = {
      {"gallery9", [](const bench_options_t& options) { BenchGallery(options, 9); }},
      {"gallery25", [](const bench_options_t& options) { BenchGallery(options, 25); }},
      {"screen", BenchSharedScreen},
      {"long", BenchLongMeeting},
      {"live", BenchLiveRecording}};

  CLI::App app("Measures Tarnel beside FFmpeg.", "scripts/bench");
  bench_options_t options;
  std::vector<std::string> chosen;
  // Benches divide by the seconds, and a median needs at least one run, so zero is refused for
  // both.
  app.add_option("--seconds", options.seconds, "The length of a meeting")
      ->check(CLI::PositiveNumber);
  app.add_option("--runs", options.runs,
                 "Runs of each gallery and screen conversion to take the median of")
      ->check(CLI::PositiveNumber);
  app.add_option("BENCH", chosen, "Only these")->check(CLI::IsMember(benches));
  CLI11_PARSE(app, argc, argv);

  const temp_folder_t home;
  // Has to come before the benches, since the commands they start inherit this HOME.
  setenv("HOME", home.Path().c_str(), 1);
  std::puts("| measure | Tarnel | compared with | ratio | target |\n|---|--:|--:|--:|---|");
  try {
    for (const auto& [name, bench] : benches) {
      // Benches run in the order of the list above, not of the command line, and a name given
      // twice runs once.
      if (chosen.empty() || std::ranges::count(chosen, name) > 0) bench(options);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return EXIT_FAILURE;
  }
  // The meeting builder and the media probe report through GoogleTest.
  return testing::UnitTest::GetInstance()->Failed() ? EXIT_FAILURE : EXIT_SUCCESS;
}
