// The files of File > Export to Serious Sam, written on whichever thread runs the export.
// Every file is written under a temporary name beside its place first, and all of them are
// moved into place only at the end: an export that fails or is stopped before that leaves
// every file as it was, and one that existed before is never cut off halfway.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/export_plan.h"
#include "base/progress.h"
#include "model/model.h"

// What the export works on: copies, so that the windows may go on meanwhile.
struct ExportInputs {
  ExportPlan plan;
  Model workModel;
  std::vector<uint32_t> texture;  // textureWidth x textureHeight; empty for none
  int64_t textureWidth = 0, textureHeight = 0;
  int layoutWidth = 512, layoutHeight = 512;  // the main window's texture size
  std::string seriousSamRoot;                 // the preference, for a script outside any
};

struct ExportOutcome {
  // Every file of the set is in place (false: nothing at all changed on disk).
  bool done = false;
  // Why nothing was written, when !done: the .3ds writer's refusal, or the file that could
  // not be written and the reason ("No space left on device"). Empty after a stop.
  std::string failure;
  int64_t leftOut = 0;  // zero-area triangles left out of the .3ds
  // "Exported x.3ds", then " + .scr", " + .tga", " + .tex" (with its scaling note) and
  // " + UV layout" for each file that went into place.
  std::string report;
  // The script's and the .tex's refusals, in that order, as the message boxes say them: the
  // rest of the set is written without that file.
  std::vector<std::string> warnings;
};

// Writes one whole file; false with the system's reason in `why`.
using ExportFileWriter = std::function<bool(const std::string& path,
                                            std::span<const uint8_t> bytes, std::string& why)>;
bool writeExportFile(const std::string& path, std::span<const uint8_t> bytes, std::string& why);

// Writes the files of the plan through writeFile, each under its temporary name; only when all
// are written are they moved into place. A file that cannot be written (or whose data there is
// no memory for) fails the whole export: no file is moved and the earlier set stays whole.
// A script or .tex the rules refuse is left out with a warning. progress hears of every step
// (stages start, padding, writing) and may stop the export at any of them before the files are
// moved into place: then the temporary files are removed and WorkCancelled is thrown.
ExportOutcome writeExport(const ExportInputs& inputs, Progress* progress = nullptr,
                          const ExportFileWriter& writeFile = writeExportFile);

// The temporary name a file is written under before it is moved to `path`: beside it, and
// always the same, so that the next export of the file reuses or removes what an interrupted
// one left there.
std::string temporaryNameFor(const std::string& path);
