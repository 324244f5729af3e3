// Measures Tarnel through its exported interface, beside FFmpeg on the same streams.
#pragma once

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "tests/support/meeting.h"

namespace qTarnel {

inline constexpr double kKibPerMib = 1024;

struct bench_options_t {
  int seconds = 60;  // of each meeting but the long one, which is 60 times as long
  int runs = 3;
};

void BenchGallery(const bench_options_t& options, int cameras);
void BenchSharedScreen(const bench_options_t& options);
void BenchLongMeeting(const bench_options_t& options);
void BenchLiveRecording(const bench_options_t& options);

// ---- Footage

// Real footage, different for each camera: 640 x 360, 25 fps, Baseline, 600 kb/s.
const clip_t& CameraClip(const bench_options_t& options, int camera);
// A real screen at 1920 x 1080 and 25 fps that changes once a second.
const clip_t& ScreenClip(const bench_options_t& options);

// ---- Measuring

struct cost_t {
  double cpu_seconds = 0;
  double wall_seconds = 0;
  double peak_mib = 0;
};

// The median of each figure over several runs of a command, which must succeed.
cost_t Measure(const std::vector<std::string>& command, int runs);
// Of converting a recording, whose raw files are kept. The conversion must log nothing.
cost_t MeasureConversion(const std::string& folder, int runs);
double Percentile(std::vector<double> values, double share);

// One row of a Markdown table, with the ratio of the two figures.
void PrintComparison(const std::string& what, double tarnel, double other, const char* target);
void PrintFigure(const std::string& what, double tarnel, const char* target);

}  // namespace qTarnel
