/*
 * Builds the table of --batch options, and from the same rows the usage text, the manual page and
 * the bash completion script. Each BatchOption pairs the help shown for an option with a take
 * function. Take parses the value text into BatchOptions and returns an error line, or an empty
 * string when it accepts the value. The row builders and readInto share that shape. Rows from a
 * settings table go through a use callback that decides where the value lands; unwrap values
 * become deferred unwrapChanges that are applied to UnwrapSettings later. batchOptions builds the
 * table once, in the order file, view and then change options, and the help follows that order.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "app/batch_paint.h"
#include "app/help.h"
#include "app/thumbnail.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "base/text_fields.h"
#include "paint/settings_tables.h"
#include "render/camera.h"
#include "unwrap/unwrap_settings.h"

namespace {

// The files the program opens, and the pictures it reads as texture, stencil or pattern.
const std::vector<std::string> kOpenedFiles = {"qmap", "3ds", "obj"};
// These extensions go into the help records of --texture, --stencil and --pattern, where
// completion turns them into a _filedir glob.
const std::vector<std::string> kImageFiles = {"png", "tga", "bmp", "jpg", "jpeg"};
// What --write names, in the order of ExportChoice's fields, and the word for none of them.
const std::vector<std::string> kExportKinds = {"scr", "tga", "tex", "uv"};
// "none" is accepted only as the whole --write value. Completion offers it only while the list is
// still empty.
constexpr const char* kNoExport = "none";

// ---- Values --------------------------------------------------------------------------------

std::optional<int> wholeNumber(const std::string& text) {
  // std::from_chars takes no leading spaces or plus sign and ignores the locale.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number. "12abc" leaves end short of the text and is refused. Empty
  // text is refused, and so is a value that overflows int, which gives result_out_of_range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole number within `range`.
std::optional<int> wholeNumber(const std::string& text, SpinRange range) {
  const std::optional<int> value = wholeNumber(text);
  // A number outside the range is refused rather than clamped.
  return value && range.contains(*value) ? value : std::nullopt;
}

// A finite decimal number, read the same in every locale.
std::optional<double> realNumber(const std::string& text) {
  double value = 0;
  // from_chars on a double also reads "inf" and "nan", which the isfinite test then refuses. "1e3"
  // reads as 1000.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "WxH" with each side read by `side`.
template <typename Side>
std::optional<std::pair<int, int>> sizePair(const std::string& text, Side side) {
  // The text is split at the first 'x'. "512x256" gives "512" and "256". "512x256x2" hands "256x2"
  // to side, which refuses it.
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::optional<int> w = side(text.substr(0, x)), h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// One of the sides the texture lists offer.
std::optional<int> textureSideNumber(const std::string& text) {
  const std::optional<int> value = wholeNumber(text);
  // A value is accepted only when layoutWidth's bring returns it unchanged, so any number that
  // bring would change is refused.
  return value && unwrapSetting::layoutWidth.bring(int64_t{*value}) == *value ? value : std::nullopt;
}

// The kinds of kExportKinds in any order and number, or kNoExport alone.
std::optional<ExportChoice> exportChoiceOf(const std::string& list) {
  ExportChoice c;
  // For "none" the choice is returned as default-constructed, with no kind set from the list.
  if (list == kNoExport) return c;
  // The pointers follow the order of kExportKinds, so an item's index there picks its flag:
  // "uv,scr" sets uvPicture and script. A repeated word sets the same flag again. "none" mixed
  // with other kinds is refused, because it is not in kExportKinds.
  bool* const written[] = {&c.script, &c.tga, &c.tex, &c.uvPicture};
  for (const std::string& item : splitFields(list, ',')) {
    const auto kind = std::find(kExportKinds.begin(), kExportKinds.end(), item);
    if (kind == kExportKinds.end()) return std::nullopt;
    *written[kind - kExportKinds.begin()] = true;
  }
  return c;
}

// X,Y,SCALE,ANGLE with a scale above 0.
std::optional<std::array<double, 4>> stencilPlaceOf(const std::string& text) {
  const std::vector<std::string> fields = splitFields(text, ',');
  // Exactly four fields, each a finite number. "100,80,1.5,-30" is accepted; "100,80,0,0" is
  // refused for its scale.
  if (fields.size() != 4) return std::nullopt;
  std::array<double, 4> at{};
  for (size_t k = 0; k < at.size(); ++k) {
    const std::optional<double> number = realNumber(fields[k]);
    if (!number) return std::nullopt;
    at[k] = *number;
  }
  return at[2] > 0 ? std::optional(at) : std::nullopt;
}

// The value an option of a settings table gives; a switch gives the opposite of its default.
// Numbers come in whole units of the range.
template <typename Record>
std::optional<int> settingValue(const Setting<Record>& s, const std::string& text) {
  switch (s.kind) {
    // A switch ignores its value text and gives 1 when the default is 0, else 0.
    case SettingKind::flag: return s.defaultValue() == 0;
    case SettingKind::list:
    case SettingKind::cycle: {
      // wordIndex gives a negative index for a word the setting does not list, which becomes a
      // refusal.
      const int index = wordIndex(s, text);
      return index < 0 ? std::nullopt : std::optional<int>(index);
    }
    // Every other kind is read as a whole number within the setting's own range.
    default: return wholeNumber(text, s.range());
  }
}

template <typename Record>
std::string settingError(const Setting<Record>& s) {
  // The message follows settingValue's reading. Lists and cycles name their words; every other
  // kind gives its range, with the unit only when the unit text is not empty.
  if (s.kind == SettingKind::list || s.kind == SettingKind::cycle)
    return std::string(s.option) + " accepts " + wordsText(s, false);
  return std::string(s.option) + " accepts a whole number" +
         (*s.unit ? std::string(" of ") + s.unit : "") + " from " + rangeText(s.range());
}

// ---- Rows ----------------------------------------------------------------------------------

using Take = std::function<std::string(const std::string&, BatchOptions&)>;

// Reads the value with `read` (an optional of the value) into the field `field` picks of
// the options; `refused` when it reads nothing.
template <typename Read, typename Field>
Take readInto(Read read, Field field, std::string refused) {
  // The lambda holds its own copies of read, field and refused. On success the read value is moved
  // into the picked field.
  return [read, field, refused](const std::string& value, BatchOptions& options) {
    auto taken = read(value);
    if (!taken) return refused;
    field(options) = std::move(*taken);
    return std::string();
  };
}

// A file the options keep as given, in the path `field` picks of them.
template <typename Field>
BatchOption fileRow(std::string option, std::string metavar, std::string help,
                    std::vector<std::string> extensions, Field field) {
  // The value is stored as typed, with no check of its extension. The extensions only go into the
  // help record, for completion.
  return {{std::move(option), std::move(metavar), std::move(help), OptionValue::file,
           std::move(extensions), ""},
          [field](const std::string& value, BatchOptions& options) {
            field(options) = value;
            return std::string();
          }};
}
// A file the project keeps a reference to: made absolute, so that it is found from anywhere.
template <typename Field>
BatchOption keptFileRow(std::string option, std::string metavar, std::string help,
                        std::vector<std::string> extensions, Field field) {
  BatchOption row =
      fileRow(std::move(option), std::move(metavar), std::move(help), std::move(extensions), field);
  // Only take is replaced; the help stays the same. The stored path is absolutePath(value).
  row.take = [field](const std::string& value, BatchOptions& options) {
    field(options) = absolutePath(value);
    return std::string();
  };
  return row;
}
BatchOption textRow(std::string option, std::string metavar, std::string help, Take take) {
  // OptionValue::text rows get no completion action, so nothing is offered for their value.
  return {{std::move(option), std::move(metavar), std::move(help), OptionValue::text, {}, ""},
          std::move(take)};
}
BatchOption switchRow(std::string option, std::string help, Take take) {
  // OptionValue::none means parseBatch reads no value for the option, and take receives an empty
  // string.
  return {{std::move(option), "", std::move(help), OptionValue::none, {}, ""}, std::move(take)};
}

// A row of a settings table as an option; `use` (setting, value in whole units, options)
// puts the value where the run takes it from.
template <typename Record, typename Use>
BatchOption settingRow(const Setting<Record>& s, Use use) {
  // s is captured by reference, so each Setting must live as long as the table, which is kept in a
  // static.
  return {optionHelp(s), [&s, use](const std::string& text, BatchOptions& options) {
            const std::optional<int> value = settingValue(s, text);
            if (!value) return settingError(s);
            use(s, *value, options);
            return std::string();
          }};
}

// A table's options: those with a value, then the switches.
template <typename Record, size_t n, typename Use>
void addTable(std::vector<BatchOption>& options, const Setting<Record>* const (&table)[n], Use use) {
  // Two passes over the table: first the settings that take a value, then the flags. Settings with
  // an empty option name are skipped.
  for (const bool switches : {false, true})
    for (const Setting<Record>* s : table)
      if (*s->option != '\0' && (s->kind == SettingKind::flag) == switches)
        options.push_back(settingRow(*s, use));
}

// "0 test pattern, 1 texture, 2 surface colours,\n3 unwrap pieces, 4 layer colours": the view
// modes by number and name, three to the first line of the help.
std::string viewModeList() {
  std::string text;
  // Modes run from 0 to viewMode's high. The separator before mode 3 is ",\n", which breaks the
  // help line after three modes.
  for (int mode = 0; mode <= viewSetting::viewMode.high; ++mode) {
    text += (mode == 0 ? "" : mode == 3 ? ",\n" : ", ") + std::to_string(mode) + " " +
            itemWord(viewSetting::viewMode, mode, false);
  }
  return text;
}

// "0 1 2 3 4": the view modes by number.
std::vector<std::string> viewModeNumbers() {
  std::vector<std::string> numbers;
  // The same modes as text, offered as the words of --view-mode's completion.
  for (int mode = 0; mode <= viewSetting::viewMode.high; ++mode)
    numbers.push_back(std::to_string(mode));
  return numbers;
}

// The options of the unwrap, the files read and written, and the export.
void addFileOptions(std::vector<BatchOption>& options) {
  // Default settings are used here only for the default size named in the help.
  const UnwrapSettings defaults;
  options.push_back(textRow(
      "--size", "WxH",
      "texture size, powers of 2 from " + sidesText() + " (default " +
          sizeText({defaults.layoutWidth, defaults.layoutHeight}) + ")",
      [](const std::string& value, BatchOptions& o) {
        const auto size = sizePair(value, textureSideNumber);
        if (!size)
          return "--size accepts WxH with powers of 2 from " + sidesText() + ", e.g. 512x256";
        // The size is not applied now. It is queued as a change to UnwrapSettings, and the run
        // applies the queued changes in command-line order, so a later --size replaces an earlier
        // one.
        o.unwrapChanges.push_back([size = *size](UnwrapSettings& s) {
          s.layoutWidth = size.first;
          s.layoutHeight = size.second;
        });
        return std::string();
      }));
  addTable(options, kUnwrapSettings, [](const UnwrapSetting& s, int value, BatchOptions& o) {
    // Every unwrap setting is queued the same way. Giving the up axis or the mirror sets
    // axisGiven, which is what makes an opened model unwrap again after opening.
    o.unwrapChanges.push_back([&s, value](UnwrapSettings& u) { s.field.set(u, value); });
    o.axisGiven |= &s == &unwrapSetting::upAxis || &s == &unwrapSetting::mirror;
  });
  options.push_back(fileRow("--uv-png", "FILE", "write the UV layout picture at the texture size",
                            {"png"}, [](BatchOptions& o) -> auto& { return o.uvPicturePath; }));
  options.push_back(keptFileRow("--texture", "IMAGE",
                                "import IMAGE (.png, .tga, .bmp, .jpg) as the texture, scaled to\n"
                                "the texture size",
                                kImageFiles, [](BatchOptions& o) -> auto& { return o.texturePath; }));
  options.push_back(keptFileRow("--export", "FILE",
                                "export to Serious Sam as File > Export does (.3ds is added when\n"
                                "missing) and print what was written",
                                {"3ds"}, [](BatchOptions& o) -> auto& { return o.exportPath; }));
  // The folder is kept as typed. The batch run's preferences add a trailing separator when one is
  // missing.
  options.push_back({{"--root", "DIR", "with --export: the Serious Sam folder (default: the preferences)",
                      OptionValue::folder, {}, ""},
                     [](const std::string& value, BatchOptions& o) {
                       o.seriousSamRoot = value;
                       return std::string();
                     }});
  // A wordList value: its words and the alone word "none" feed the comma-aware completion.
  options.push_back({{"--write", "LIST",
                      "with --export: what else to write, comma-separated from scr, tga,\n"
                      "tex and uv, or none (default: the preferences)",
                      OptionValue::wordList, kExportKinds, kNoExport},
                     readInto(exportChoiceOf, [](BatchOptions& o) -> auto& { return o.exportChoice; },
                              "--write accepts scr, tga, tex and uv, comma-separated, or none")});
}

// The options that show and paint the 3D view, from --render to the pattern's.
void addViewOptions(std::vector<BatchOption>& options) {
  // A camera reset on an empty Framing, used only for the default yaw and pitch named in the help.
  const Camera reset = resetCamera(Framing{});
  options.push_back(fileRow("--render", "FILE",
                            "write the 3D view after \"Reset view\" as a PNG picture (.png is\n"
                            "added when missing)",
                            {"png"}, [](BatchOptions& o) -> auto& { return o.renderPath; }));
  options.push_back(textRow(
      "--view-size", "WxH",
      "with --render or --paint: the view's size, " + rangeText(kViewSideRange) +
          " each\n(default " + sizeText(kDefaultViewSize) + ")",
      readInto(
          [](const std::string& value) {
            // Each side of the view size must fall within kViewSideRange.
            return sizePair(value,
                            [](const std::string& side) { return wholeNumber(side, kViewSideRange); });
          },
          [](BatchOptions& o) -> auto& { return o.viewSize; },
          "--view-size accepts WxH with each from " + rangeText(kViewSideRange) + ", e.g. " +
              sizeText(kDefaultViewSize))));
  const SpinRange modes{0, viewSetting::viewMode.high};
  options.push_back({{"--view-mode", "N",
                      "with --render: " + viewModeList() + " (default: the project's, else 0)",
                      OptionValue::words, viewModeNumbers(), ""},
                     readInto(
                         [modes](const std::string& value) {
                           const auto mode = wholeNumber(value, modes);
                           // The number is cast straight to ViewMode once it is within 0 to high.
                           return mode ? std::optional(static_cast<ViewMode>(*mode)) : std::nullopt;
                         },
                         [](BatchOptions& o) -> auto& { return o.viewMode; },
                         "--view-mode accepts " + rangeText(modes))});
  options.push_back(textRow("--yaw", "D",
                            "with --render or --paint: turn the camera to D degrees\n(default " +
                                fixedText(reset.yaw, 0) + ")",
                            readInto(realNumber, [](BatchOptions& o) -> auto& { return o.yaw; },
                                     "--yaw accepts a number of degrees")));
  options.push_back(textRow(
      "--pitch", "D",
      "with --render or --paint: tilt it to D degrees, " + rangeText(viewSetting::pitch.range()) +
          "\n(default " + fixedText(reset.pitch, 0) + ")",
      // Refused rather than clamped: a tilt the view cannot show is a mistake worth hearing of.
      readInto(
          [](const std::string& value) {
            const std::optional<double> pitch = realNumber(value);
            // The pitch is accepted only when viewSetting::pitch's bring leaves it unchanged.
            return pitch && viewSetting::pitch.bring(*pitch) == *pitch ? pitch : std::nullopt;
          },
          [](BatchOptions& o) -> auto& { return o.pitch; },
          "--pitch accepts a number of degrees from " + rangeText(viewSetting::pitch.range()))));
  options.push_back(textRow(
      "--paint", "SCRIPT",
      "paint in that view (size, yaw and pitch as for --render), one undo\n"
      "step each, in order: \"brush x,y x,y ...\" drags the brush through\n"
      "the canvas points; \"fill-triangle x,y\", \"fill-flat-face x,y\",\n"
      "\"fill-surface x,y\" or \"fill-layer x,y\" clicks with that fill tool",
      [](const std::string& value, BatchOptions& o) {
        const auto script = paintScriptOf(value);
        if (!script)
          return std::string(
              "--paint accepts \"brush x,y x,y ...\" or \"fill-triangle x,y\" (likewise "
              "fill-flat-face, fill-surface, fill-layer)");
        // Each --paint adds one script, so the scripts run in the order they were given.
        o.paintScripts.push_back(*script);
        return std::string();
      }));
  addTable(options, kBrushSettings, [](const ViewSetting& s, int value, BatchOptions& o) {
    // Brush settings are kept as (setting, value) pairs in the order given, for the paint run to
    // apply.
    o.brush.settings.emplace_back(&s, value);
  });
  options.push_back(textRow(kColourOption, "RRGGBB", "with --paint: the brush colour in hexadecimal",
                            readInto(colourOf, [](BatchOptions& o) -> auto& { return o.brush.colour; },
                                     "--colour accepts RRGGBB in hexadecimal, e.g. FF8000")));
  options.push_back(settingRow(brushSetting::source, [](const ViewSetting&, int value, BatchOptions& o) {
    // The source word's index is cast straight to PaintSource.
    o.brush.source = static_cast<PaintSource>(value);
  }));
  options.push_back(fileRow("--stencil", "IMAGE",
                            "load IMAGE (.png, .tga, .bmp, .jpg) as the stencil, centred in the\n"
                            "view (size as for --paint); --paint then paints through it",
                            kImageFiles, [](BatchOptions& o) -> auto& { return o.sources.stencilPath; }));
  options.push_back(textRow("--stencil-at", "X,Y,SCALE,ANGLE",
                            "with --stencil: its centre in view pixels, screen pixels per\n"
                            "stencil pixel and clockwise degrees",
                            readInto(stencilPlaceOf,
                                     [](BatchOptions& o) -> auto& { return o.sources.stencilAt; },
                                     "--stencil-at accepts X,Y,SCALE,ANGLE with a scale above 0")));
  options.push_back(fileRow("--pattern", "IMAGE",
                            "load IMAGE as the pattern tile; --paint then paints with it",
                            kImageFiles, [](BatchOptions& o) -> auto& { return o.sources.patternPath; }));
  addTable(options, kPatternSettings, [](const PatternSetting& s, int value, BatchOptions& o) {
    // The tile size goes to tileCm and the mapping is cast to PatternMapping. Other pattern rows
    // are matched by neither branch.
    if (&s == &patternSetting::tile)
      o.sources.tileCm = value;
    else if (&s == &patternSetting::mapping)
      o.sources.mapping = static_cast<PatternMapping>(value);
  });
  options.push_back(textRow("--anchor", "X,Y",
                            "Shift+click at view pixel X,Y: the pattern's anchor, rolled out\n"
                            "from there (anchored mapping)",
                            readInto(pointOf, [](BatchOptions& o) -> auto& { return o.sources.anchor; },
                                     "--anchor accepts X,Y in view pixels")));
}

// The options of the layout change and the saving.
void addChangeOptions(std::vector<BatchOption>& options) {
  options.push_back({{"--change-layout", "keep|empty",
                      "on a project whose layout is locked (painted): unwrap again with\n"
                      "the unwrap options given, the painting following the new layout\n"
                      "(keep) or not (empty); then one of the next two, or --save\n"
                      "alone, which saves the project in the middle of the change",
                      OptionValue::words, {"keep", "empty"}, ""},
                     [](const std::string& value, BatchOptions& o) {
                       if (value != "keep" && value != "empty")
                         return std::string("--change-layout accepts keep or empty");
                       // "keep" sets paintingFollows to true and "empty" to false. A set optional
                       // is what marks --change-layout as given.
                       o.paintingFollows = value == "keep";
                       return std::string();
                     }});
  // Either ends the change; both at once is a contradiction.
  auto endChange = [](bool lock) {
    return [lock](const std::string&, BatchOptions& o) {
      // Any second --lock or --cancel is refused, even a repeat of the same one, because
      // lockAfterChange is already set.
      if (o.lockAfterChange) return std::string("Give either --lock or --cancel");
      o.lockAfterChange = lock;
      return std::string();
    };
  };
  options.push_back(switchRow("--lock", "lock the new layout (also of a project saved during a change)",
                              endChange(true)));
  options.push_back(switchRow("--cancel", "go back to the layout, texture and settings before the change",
                              endChange(false)));
  options.push_back(keptFileRow("--save", "FILE", "save the project (.qmap is added when missing)",
                                {"qmap"}, [](BatchOptions& o) -> auto& { return o.savePath; }));
  options.push_back(switchRow("--yes", "answer Yes to questions (overwrite, newer autosave); else No",
                              [](const std::string&, BatchOptions& o) {
                                // Sets the flag the batch UI reads to answer its questions Yes.
                                o.yes = true;
                                return std::string();
                              }));
}

// The notes after the options of --help.
constexpr const char* kBatchNotes =
    "A project is unwrapped again only when an unwrap option is given; when its layout\n"
    "is locked, only with --change-layout.\n";

// "quillmap --batch FILE [options]": a command as it is typed.
std::string commandLine(const OptionHelp& c) {
  std::string line = "quillmap";
  // An empty option or metavar is skipped. The window command, with no option, gives "quillmap
  // [FILE]".
  for (const std::string& part : {c.option, c.metavar})
    if (!part.empty()) line += " " + part;
  return line;
}

// `text` for man(7): backslashes and minus signs escaped, no line starting with a control
// character, the lines of a help joined into one paragraph.
std::string roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else if (c == '\n')
      out += ' ';
    else if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n'))
      out += std::string("\\&") + c;
    else
      out += c;
  }
  return out;
}

// One option as a tagged paragraph of the manual page; the window's command, which has no
// option, under the program's name.
std::string manEntry(const OptionHelp& o) {
  // The option is set in bold and the metavar in italic. An empty option shows the program's name
  // in its place.
  return ".TP\n\\fB" + roff(o.option.empty() ? "quillmap" : o.option) + "\\fR" +
         (o.metavar.empty() ? "" : " \\fI" + roff(o.metavar) + "\\fR") + "\n" + roff(o.help) +
         "\n";
}

std::string joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  // joined({"a","b"}, "|") gives "a|b"; an empty list gives "".
  for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

// What bash offers for the value of `o`, or the _filedir call for its file names.
std::string completionOfValue(const OptionHelp& o) {
  switch (o.value) {
    case OptionValue::words:
      return "COMPREPLY=($(compgen -W '" + joined(o.words, " ") + "' -- \"$cur\"))";
    // given is the text up to and including the last comma. A word already in it, or the alone
    // word, is not offered again. For cur "scr,t" the candidates are "scr,tga", "scr,tex" and
    // "scr,uv". The alone word is offered only when given is empty. nospace lets a comma follow.
    case OptionValue::wordList:
      // The words not yet in the list before the last comma, each after that list.
      return "local given=${cur%\"${cur##*,}\"} word offered=()\n"
             "      for word in " + joined(o.words, " ") + "; do\n"
             "        [[ ,$given == *,@($word|" + o.aloneWord + "),* ]] || offered+=(\"$given$word\")\n"
             "      done\n"
             "      [[ -z $given ]] && offered+=(" + o.aloneWord + ")\n"
             "      compopt -o nospace\n"
             "      COMPREPLY=($(compgen -W \"${offered[*]}\" -- \"$cur\"))";
    case OptionValue::file:
      // A file value with extensions gets a glob such as '@(png|tga|bmp|jpg|jpeg)'; without
      // extensions, any file is offered.
      return o.words.empty() ? "_filedir" : "_filedir '@(" + joined(o.words, "|") + ")'";
    case OptionValue::folder: return "_filedir -d";
    case OptionValue::text:
    // Text and switches get an empty action. For text, the caller still writes a case that
    // returns, so no files are offered.
    case OptionValue::none: break;
  }
  return "";
}

std::string optionNames(const std::vector<OptionHelp>& options) {
  std::string names;
  // The option names separated by spaces, for compgen's word list.
  for (const OptionHelp& o : options) names += (names.empty() ? "" : " ") + o.option;
  return names;
}

}  // namespace

std::string sizeText(std::pair<int, int> size) {
  // {512, 256} gives "512x256".
  return std::to_string(size.first) + "x" + std::to_string(size.second);
}

std::string sidesText() {
  // Names the first and last entries of the layout width's sides.
  const std::span<const int> sides = unwrapSetting::layoutWidth.sides;
  return std::to_string(sides.front()) + " to " + std::to_string(sides.back());
}

OptionHelp windowCommandHelp() {
  // The window command has an empty option; it is listed first in the usage and in the manual's
  // commands.
  return {"", "[FILE]",
          "open the window; FILE (a .qmap project,\n"
          ".3ds or .obj model) opens in it as if\n"
          "chosen in File > Open",
          OptionValue::file, kOpenedFiles, ""};
}

std::vector<OptionHelp> commandHelp() {
  const auto command = [](std::string option, std::string metavar, std::string help,
                          OptionValue value, std::vector<std::string> files) {
    return OptionHelp{std::move(option), std::move(metavar), std::move(help), value,
                      std::move(files), ""};
  };
  return {
      command("--batch", "FILE [options]",
              "open a .3ds or .obj model (unwrapped as a new\n"
              "project) or a .qmap project; print its report",
              OptionValue::file, kOpenedFiles),
      command("--thumbnail", "INPUT OUTPUT SIZE",
              "write a SIZE x SIZE PNG picture of the\n"
              "project or model INPUT to OUTPUT, as a file\n"
              "manager shows it; SIZE " + rangeText(kThumbnailSides),
              OptionValue::file, kOpenedFiles),
      command("--help", "", "list the commands and the options of --batch", OptionValue::none, {}),
      command("--version", "", "show the version", OptionValue::none, {}),
  };
}

const std::vector<BatchOption>& batchOptions() {
  // A function-local static: built on the first call and returned unchanged after that.
  // settingRow's references into the settings tables depend on them living as long as this table.
  static const std::vector<BatchOption> options = [] {
    std::vector<BatchOption> rows;
    addFileOptions(rows);
    addViewOptions(rows);
    addChangeOptions(rows);
    return rows;
  }();
  return options;
}

std::vector<OptionHelp> batchOptionHelp() {
  std::vector<OptionHelp> help;
  for (const BatchOption& o : batchOptions()) help.push_back(o.help);
  return help;
}

std::string usageText() {
  constexpr size_t kCommandColumn = 42;
  std::vector<OptionHelp> commands = commandHelp();
  // The window command goes first, so it is the line that gets the "Usage: " prefix.
  commands.insert(commands.begin(), windowCommandHelp());
  std::string text;
  for (const OptionHelp& c : commands) {
    std::string line = (text.empty() ? "Usage: " : "       ") + commandLine(c);
    // Lines shorter than 42 characters are padded to column 42. A longer one puts its help on the
    // next line, starting at column 42. Each newline in the help is indented to the same column.
    line = line.size() < kCommandColumn ? line + std::string(kCommandColumn - line.size(), ' ')
                                        : line + "\n" + std::string(kCommandColumn, ' ');
    for (const char ch : c.help) line += ch == '\n' ? "\n" + std::string(kCommandColumn, ' ') : std::string(1, ch);
    text += line + "\n";
  }
  text += "Options of --batch:\n";
  for (const OptionHelp& o : batchOptionHelp()) text += usageLine(o);
  return text + kBatchNotes;
}

std::string manPage(const std::string& version) {
  // The .TH date field is left empty and the version is roff-escaped into the footer.
  std::string page = ".TH QUILLMAP 1 \"\" \"Quillmap " + roff(version) + "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "quillmap \\- unwrap, split and paint 3D models for Serious Sam's modeler\n"
                     ".SH SYNOPSIS\n"
                     ".B quillmap\n"
                     ".RI [ FILE ]\n";
  for (const OptionHelp& c : commandHelp())
    page += ".br\n.B quillmap " + roff(c.option) + "\n" +
            (c.metavar.empty() ? "" : ".I \"" + roff(c.metavar) + "\"\n");
  page +=
      ".SH DESCRIPTION\n"
      "Quillmap reads .3ds and .obj models, unwraps them onto one power\\-of\\-two texture,\n"
      "splits them into surfaces so that every texture seam lies on a surface border,\n"
      "lets you paint the texture on the model and exports .3ds, .scr, .tga and .tex\n"
      "files into a Serious Sam folder.\n"
      ".PP\n"
      "Without options it opens its window; the other commands work without one.\n"
      ".SH COMMANDS\n" +
      manEntry(windowCommandHelp());
  for (const OptionHelp& c : commandHelp()) page += manEntry(c);
  page += ".SH OPTIONS OF \\-\\-batch\n";
  for (const OptionHelp& o : batchOptionHelp()) page += manEntry(o);
  // roff turns the notes' newlines into spaces, so the notes print as one paragraph.
  page += ".PP\n" + roff(kBatchNotes) + "\n" +
          ".SH EXIT STATUS\n"
          "0 when everything asked for was done, 1 for a mistake on the command line, 2 when a\n"
          "file could not be read or written.\n"
          ".SH FILES\n"
          ".TP\n"
          ".I ~/.Quillmap/Quillmap.prefs\n"
          "the preferences: the Serious Sam folder, what an export writes, the recent files.\n"
          ".TP\n"
          ".I " + roff(std::string(kUserGuideFolder) + kUserGuideFileName) + "\n"
          "the user guide, written there by Help > User guide in the window, which then opens\n"
          "it with the desktop's program for web pages.\n"
          ".TP\n"
          ".I /usr/share/doc/quillmap/" + roff(kUserGuideFileName) + "\n"
          "the same guide, installed with the program.\n";
  return page;
}

std::string bashCompletion() {
  // The value after an option: the file of --batch (the first command) and the batch options'.
  const OptionHelp batch = commandHelp().front();
  std::vector<OptionHelp> withValues = batchOptionHelp();
  withValues.insert(withValues.begin(), batch);
  std::string values;
  // Only options that take a value get a case arm. A text option gets an arm with no action, which
  // returns at once so that no files are offered.
  for (const OptionHelp& o : withValues)
    if (o.value != OptionValue::none) {
      const std::string action = completionOfValue(o);
      values += "    " + o.option + ")" + (action.empty() ? " " : "\n      " + action + "\n      ") +
                "return ;;\n";
    }
  // _filedir with the opened-file extensions, used both for --thumbnail's input and for a bare
  // argument.
  const std::string opened = completionOfValue(windowCommandHelp());
  // The script completes --thumbnail by position, then an option's value from the previous word. A
  // dash word completes as a command at word 1 and as a batch option after --batch. Anything else
  // completes as a file to open.
  return "# bash completion for quillmap                            -*- shell-script -*-\n"
         "_quillmap() {\n"
         "  local cur prev words cword\n"
         "  _init_completion || return\n"
         "  # --thumbnail INPUT OUTPUT SIZE: a file to read, a picture to write, a number.\n"
         "  if [[ ${words[1]} == --thumbnail ]]; then\n"
         "    case $cword in\n"
         "      2) " + opened + " ;;\n"
         "      3) _filedir '@(png)' ;;\n"
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  case $prev in\n" + values +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    if ((cword == 1)); then\n"
         "      COMPREPLY=($(compgen -W '" + optionNames(commandHelp()) + "' -- \"$cur\"))\n"
         "    elif [[ ${words[1]} == --batch ]]; then\n"
         "      COMPREPLY=($(compgen -W '" + optionNames(batchOptionHelp()) + "' -- \"$cur\"))\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  " + opened + "\n"
         "} &&\n"
         "  complete -F _quillmap quillmap\n";
}
