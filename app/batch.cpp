/*
 * Turns the program's arguments into one of its commands. --help and --version print their text
 * and return. --thumbnail passes the remaining arguments to the thumbnail writer. --batch fills a
 * BatchOptions and then runs the batch. The batch arguments are parsed in one pass: each option is
 * looked up in the shared option table, and that row's take function reads the value. Once every
 * argument is read, options that need a companion are checked. Any problem becomes one line on the
 * error stream and the usage-error status.
 */
#include "app/batch.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/thumbnail.h"
#include "paint/settings_tables.h"

namespace {

// "--brush-size, --opacity, --hardness, --tip, --colour and --source": every brush option.
std::string brushOptionsText() {
  std::vector<std::string> names;
  // Settings without a command-line name (an empty option) have no entry here.
  for (const ViewSetting* s : kBrushSettings)
    if (*s->option) names.push_back(s->option);
  names.push_back(kColourOption);
  names.push_back(brushSetting::source.option);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// Options that only make sense together; the line to show when one is missing.
std::optional<std::string> missingCompanion(const BatchOptions& options) {
  // The checks run in order and the first one that fails is the one reported.
  if (options.path.empty()) return std::string("--batch needs a model or project file");
  if ((options.seriousSamRoot || options.exportChoice) && options.exportPath.empty())
    return std::string("--root and --write go with --export");
  // A change that is neither ended nor saved would be lost.
  if (options.paintingFollows && !options.lockAfterChange && options.savePath.empty())
    return std::string("--change-layout goes with --lock, --cancel or --save");
  const bool painting = !options.paintScripts.empty();
  if (options.viewMode && options.renderPath.empty())
    return std::string("--view-mode goes with --render");
  if ((options.viewSize || options.yaw || options.pitch) && options.renderPath.empty() &&
      !painting && !options.sources.any())
    return std::string("--view-size, --yaw and --pitch go with --render, --paint or the stencil "
                       "and pattern options");
  if (options.brush.any() && !painting)
    return brushOptionsText() + " go with --paint";
  if (options.sources.stencilAt && options.sources.stencilPath.empty())
    return std::string("--stencil-at goes with --stencil");
  return std::nullopt;
}

// Fills `options` from the arguments after "--batch"; on a bad one returns the line to show.
std::optional<std::string> parseBatch(const std::vector<std::string>& args, BatchOptions& options) {
  const std::vector<BatchOption>& table = batchOptions();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with "--" is the file, wherever it stands among the options. A second
    // such argument is refused.
    if (!arg.starts_with("--")) {
      if (!options.path.empty()) return std::string("Only one file can be given");
      options.path = arg;
      continue;
    }
    const auto option = std::find_if(table.begin(), table.end(),
                                     [&](const BatchOption& o) { return o.help.option == arg; });
    if (option == table.end()) return "Unknown option " + arg;
    std::string value;
    if (option->help.value != OptionValue::none) {
      if (i + 1 == args.size()) return arg + " needs a value";
      // The next argument is always taken as the value, even one that starts with "--", and i
      // moves past it.
      value = args[++i];
    }
    // A row's take returns an empty string when it accepted the value. Otherwise it returns the
    // line to show.
    if (std::string problem = option->take(value, options); !problem.empty()) return problem;
  }
  return missingCompanion(options);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --help and --version count only when given alone. "--help x" falls through to the usage text
  // on the error stream.
  if (args.size() == 1 && args[0] == "--help") {
    out << usageText();
    return kOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << kProgramVersion << "\n";
    return kOk;
  }
  if (!args.empty() && args[0] == "--thumbnail")
    return runThumbnail({args.begin() + 1, args.end()}, err);
  if (!args.empty() && args[0] == "--batch") {
    BatchOptions options;
    if (const auto problem = parseBatch({args.begin() + 1, args.end()}, options)) {
      err << *problem << "\n";
      return kUsageError;
    }
    return runBatch(options, out, err);
  }
  // No arguments at all, or an unknown first argument, print the usage text to err and return the
  // usage error.
  err << usageText();
  return kUsageError;
}
