// The command line as its users read it: one table of the program's commands and of the
// options of --batch, each option with the way its value is read, from which the parser,
// --help, the manual page and the bash completion are all made, so that none of them can
// differ from the others.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_run.h"
#include "base/setting.h"

// The window's own command line, quillmap [FILE]: no option, "[FILE]" as metavar.
OptionHelp windowCommandHelp();
// The ways to start the program without the window: --batch, --thumbnail, --help and
// --version, each with its arguments as metavar.
std::vector<OptionHelp> commandHelp();

// An option of --batch: how the help, the manual page and the completion show it, and how the
// run takes it.
struct BatchOption {
  OptionHelp help;
  // Takes the option's value (a switch: "") into `options`; "" when taken, else the line that
  // says why the value is refused.
  std::function<std::string(const std::string& value, BatchOptions& options)> take;
};
// The options of --batch in the order --help lists them.
const std::vector<BatchOption>& batchOptions();
// Their help rows, in the same order.
std::vector<OptionHelp> batchOptionHelp();

// "512x256".
std::string sizeText(std::pair<int, int> size);
// "32 to 2048": the smallest and largest texture side.
std::string sidesText();

// The text of --help.
std::string usageText();
// The manual page quillmap(1) in man(7) markup, for the program of version `version`.
std::string manPage(const std::string& version);
// The bash completion script of the program: options, their words and file names by extension.
std::string bashCompletion();
