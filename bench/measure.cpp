/*
 * Runs a command several times under the time program, reduces the runs to medians, and prints
 * figures as rows of the five-column table that main opens.
 */
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "bench/bench.h"
#include "tests/support/command.h"

namespace qTarnel {

cost_t Measure(const std::vector<std::string>& command, int runs) {
  // A child inherits its parent's peak memory, so a small program in between takes the measures.
  const temp_folder_t folder;
  // The figures are read back in the order of this format: user and system CPU seconds, elapsed
  // seconds, peak KiB.
  std::vector<std::string> timed = {"time", "-f", "%U %S %e %M", "-o", folder / "cost"};
  timed.insert(timed.end(), command.begin(), command.end());

  std::vector<double> cpu, wall, peak;
  for (int run = 0; run < runs; ++run) {
    const command_result_t result = RunCommand(timed);
    if (result.status != 0) throw std::runtime_error(command[0] + " failed: " + result.err);
    double user = 0, system = 0, elapsed = 0, kib = 0;
    std::istringstream(ReadFile(folder / "cost")) >> user >> system >> elapsed >> kib;
    cpu.push_back(user + system);
    wall.push_back(elapsed);
    peak.push_back(kib / kKibPerMib);
  }
  // Each median is taken by itself, so the three may come from different runs.
  return {Percentile(cpu, 0.5), Percentile(wall, 0.5), Percentile(peak, 0.5)};
}

cost_t MeasureConversion(const std::string& folder, int runs) {
  // The raw files have to stay, as each run converts the same folder again.
  const cost_t cost = Measure({TARNEL_HOST, "convert", "--keep", folder}, runs);
  if (const std::string log = ReadLogs(); !log.empty()) throw std::runtime_error(log);
  return cost;
}

double Percentile(std::vector<double> values, double share) {
  std::ranges::sort(values);
  // The index is cut down: three runs give 1.5 and so entry 1, the middle one; four give the upper
  // of the middle two. An empty list, or a share of 1, makes at() throw.
  return values.at(static_cast<size_t>(share * static_cast<double>(values.size())));
}

void PrintComparison(const std::string& what, double tarnel, double other, const char* target) {
  std::printf("| %s | %.1f | %.1f | %.2f | %s |\n", what.c_str(), tarnel, other, tarnel / other,
              target);
  std::fflush(stdout);
}

void PrintFigure(const std::string& what, double tarnel, const char* target) {
  std::printf("| %s | %.1f | | | %s |\n", what.c_str(), tarnel, target);
  std::fflush(stdout);
}

}  // namespace qTarnel
