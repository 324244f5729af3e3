// tarnel-host stands in for a meeting client. It loads Tarnel at run time and sees only the public
// headers: recording.cpp and convert.cpp are the parts that a host's author may want to copy.
#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>

#include "host/convert.h"
#include "host/failure.h"
#include "host/interrupt.h"
#include "host/record.h"

namespace {

// In seconds: 24 * 60 * 60 = 86,400, which is one day.
constexpr int kLongestMeeting = 24 * 60 * 60;
constexpr int kMostParticipants = 49;

// Says what is wrong with a value, so that the message can say what to give instead.
CLI::Validator WholeNumber(int least, int most) {
  // The lambda copies this text and both bounds, because the validator runs during parsing, after
  // this function has returned.
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  return CLI::Validator(
      [=](const std::string& text) -> std::string {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that it cannot use, so the end is checked too:
        // "12x" gives 12 without an error but leaves the x. A blank or a plus sign in front is
        // refused as well.
        if (error != std::errc() || end != text.data() + text.size()) {
          return text + " is not a whole number, so give one from " + range;
        }
        if (value < least || value > most) return text + " is out of range, so give " + range;
        // An empty string tells the parser that the value passed.
        return "";
      },
      "INT in [" + std::to_string(least) + " - " + std::to_string(most) + "]");
}

// The parser keeps references to the fields of options and fills them while it parses, so options
// must outlive the parse. The command is returned so that main can ask whether it was the one
// given.
CLI::App* AddRecordCommand(CLI::App& app, host::record_options_t& options) {
  CLI::App* command = app.add_subcommand("record", "Record a made-up meeting into raw files");
  command->add_option("FOLDER", options.folder, "Where to put the raw files")->required();
  // capture_default_str reads the field at once, so the help shows whatever default options holds
  // at this point.
  command->add_option("-s,--seconds", options.seconds, "The meeting's length")
      ->check(WholeNumber(2, kLongestMeeting))
      ->capture_default_str();
  command->add_option("-p,--participants", options.participants, "How many take part")
      ->check(WholeNumber(2, kMostParticipants))
      ->capture_default_str();
  command->add_option("-n,--name", options.name, "A name to put in front of every file's name");
  return command;
}

// FOLDER fills a vector, so one call may name several folders. Nothing is returned, as main takes
// convert to be meant whenever record was not.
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

// One sentence, like every other failure of tarnel-host, in place of the parser's two lines.
std::string OneSentence(const CLI::App* app, const CLI::Error& error) {
  // The commands that the parser recognised before the error, so it is empty when the first word
  // is no known command.
  const std::vector<CLI::App*> commands = app->get_subcommands();
  const std::vector<std::string> left = app->remaining();
  // A leftover that starts with a dash is an option and not a mistyped command, so it gets the
  // next message instead.
  if (commands.empty() && !left.empty() && !left.front().starts_with('-')) {
    return "Cannot " + left.front() + ": there is no such command, so give record or convert.\n";
  }
  if (commands.empty()) return "Cannot start: no command was given, so give record or convert.\n";

  std::string reason = error.what();
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    reason.replace(reason.find(": "), 2, " ");  // "--seconds: abc is ..." as "--seconds abc is ..."
  } else {
    // A second capital marks a name that must keep its case: "FOLDER is required" stays as it is,
    // while "The following argument" becomes "the following argument".
    if (!std::isupper(reason[1])) reason[0] = static_cast<char>(std::tolower(reason[0]));
    reason += ", so see --help";
  }
  return "Cannot " + commands.front()->get_name() + ": " + reason + ".\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Records and converts meetings with Tarnel.", "tarnel-host");
  app.set_version_flag("--version", "tarnel-host " TARNEL_VERSION);
  // Exactly one command must be given. The choice between Record and Convert below rests on this,
  // as it asks only about record.
  app.require_subcommand(1);
  app.failure_message(OneSentence);
  host::record_options_t record_options;
  host::convert_options_t convert_options;
  const CLI::App* record = AddRecordCommand(app, record_options);
  AddConvertCommand(app, convert_options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and the version are answers, not failures.
    return app.exit(error) == EXIT_SUCCESS ? EXIT_SUCCESS : EXIT_FAILURE;
  }

  // From here on the first signal only sets a flag, which a conversion polls, so this has to come
  // before the command starts.
  host::CatchInterrupts();
  try {
    const host::module_t module;
    const bool whole = record->parsed() ? host::Record(module, record_options)
                                        : host::Convert(module, convert_options);
    // Asked before the result, because an interrupted Convert can return true: the folders that
    // are left are skipped without counting as failures. With SIGINT as 2 the status is 130, and
    // SIGTERM gives the same.
    if (host::Interrupted()) return host::kInterruptedStatus;
    return whole ? EXIT_SUCCESS : EXIT_FAILURE;
  } catch (const std::filesystem::filesystem_error& failure) {
    // This handler has to precede the one for std::exception, a base class that would catch the
    // error first and print the library's own wording. The failure_t is built only for its
    // sentence and is not thrown.
    const std::string reason = host::ReasonOf(failure.code()) + ", so check the path";
    std::cerr << host::failure_t("use " + failure.path1().string(), reason).what() << '\n';
    return EXIT_FAILURE;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return EXIT_FAILURE;
  }
}
