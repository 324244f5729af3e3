// tarnel-host stands in for a meeting client. It loads Tarnel at run time and sees only the public
// headers: recording.cpp and convert.cpp are the parts that a host's author may want to copy.
#include <CLI/CLI.hpp>
#include <iostream>

#include "host/convert.h"
#include "host/interrupt.h"
#include "host/record.h"

namespace {

constexpr int kLongestMeeting = 24 * 60 * 60;
constexpr int kMostParticipants = 49;

CLI::App* AddRecordCommand(CLI::App& app, host::record_options_t& options) {
  CLI::App* command = app.add_subcommand("record", "Record a made-up meeting into raw files");
  command->add_option("FOLDER", options.folder, "Where to put the raw files")->required();
  command->add_option("-s,--seconds", options.seconds, "The meeting's length")
      ->check(CLI::Range(2, kLongestMeeting))
      ->capture_default_str();
  command->add_option("-p,--participants", options.participants, "How many take part")
      ->check(CLI::Range(2, kMostParticipants))
      ->capture_default_str();
  command->add_option("-n,--name", options.name, "A name to put in front of every file's name");
  return command;
}

void AddConvertCommand(CLI::App& app, host::convert_options_t& options) {
  CLI::App* command = app.add_subcommand("convert", "Turn raw files into MP4, M4A and WebVTT");
  command->add_option("FOLDER", options.folders, "The folders that hold raw files")->required();
  command->add_option("-o,--output", options.output_folder,
                      "Write here, and not beside the raw files, which are then kept");
  command->add_option("-n,--name", options.name, "The name that the recording was given");
  command->add_option("--suffix", options.suffix, "Text to put at the end of every file's name");
  command->add_flag("-k,--keep", options.keep_raw_files, "Keep the raw files");
  command->add_flag("--no-verify", options.skip_verification,
                    "Convert raw files that were changed, cut short or made on another machine");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Records and converts meetings with Tarnel.", "tarnel-host");
  app.set_version_flag("--version", "tarnel-host " TARNEL_VERSION);
  app.require_subcommand(1);
  host::record_options_t record_options;
  host::convert_options_t convert_options;
  const CLI::App* record = AddRecordCommand(app, record_options);
  AddConvertCommand(app, convert_options);
  CLI11_PARSE(app, argc, argv);

  host::CatchInterrupts();
  try {
    const host::module_t module;
    const bool whole = record->parsed() ? host::Record(module, record_options)
                                        : host::Convert(module, convert_options);
    if (host::Interrupted()) return host::kInterruptedStatus;
    return whole ? EXIT_SUCCESS : EXIT_FAILURE;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return EXIT_FAILURE;
  }
}
