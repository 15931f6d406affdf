#include "app/export_job.h"

#include <deque>
#include <filesystem>
#include <new>
#include <optional>

#include "app/preferences.h"
#include "base/file_io.h"
#include "export/pad.h"
#include "export/script.h"
#include "export/tex.h"
#include "export/uv_layout.h"
#include "export/write3ds.h"
#include "image/image.h"

namespace {

namespace fs = std::filesystem;

// Where a file written at `path` ends up: the path itself, or the file a link at the path
// leads to, since a file written in place would go there too.
std::string placeOf(const std::string& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec) || !fs::exists(path, ec)) return path;
  const std::string target = fs::canonical(path, ec).string();
  return ec || target.empty() ? path : target;
}

// What an interrupted export left at a temporary name: a file, or a link someone put there.
void removeLeftover(const std::string& temporary) {
  std::error_code ec;
  const fs::file_status left = fs::symlink_status(temporary, ec);
  if (!ec && (fs::is_regular_file(left) || fs::is_symlink(left))) fs::remove(temporary, ec);
}

// A file of the set under its temporary name.
struct Staged {
  std::string failureLead;  // what a failure says, naming the file as the plan does
  std::string place, temporary;
  bool written = false;
};

// The files of one export. A file that cannot be written fails the set, and the first such
// failure is kept; the temporary files not moved into place are removed when it goes, so that
// a stop (WorkCancelled) or a failure leaves nothing behind.
class Staging {
 public:
  explicit Staging(const ExportFileWriter& writeFile) : writeFile_(writeFile) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    for (const Staged& file : files_)
      if (!file.temporary.empty()) removeRegularFile(file.temporary);
  }

  // The model file keeps the .3ds writer's own words for a file that cannot be made.
  Staged& add(const std::string& path, bool model = false) {
    const std::string place = placeOf(path);
    return files_.emplace_back(
        Staged{(model ? "Kan bestand niet maken: " : "Cannot write ") + path, place,
               temporaryNameFor(place)});
  }

  // Writes the file's bytes to its temporary name; a failure fails the set.
  void write(Staged& file, std::span<const uint8_t> bytes) {
    if (failed()) return;
    std::string why;
    file.written = writeFile_(file.temporary, bytes, why);
    if (!file.written) fail(file, why);
  }
  // The data of the file could not be made.
  void outOfMemory(const Staged& file) { fail(file, "not enough memory"); }

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // Moves every written file into place, each with the permissions of the file it replaces.
  // A place that is a folder fails the set before anything is moved.
  bool commit() {
    std::error_code ec;
    for (const Staged& file : files_)
      if (file.written && fs::is_directory(file.place, ec)) fail(file, "it is a folder");
    if (failed()) return false;
    for (Staged& file : files_) {
      if (!file.written) continue;
      const fs::file_status old = fs::status(file.place, ec);
      if (!ec && fs::is_regular_file(old)) fs::permissions(file.temporary, old.permissions(), ec);
      fs::rename(file.temporary, file.place, ec);
      if (ec) {  // rare: only a folder was known to stop it
        failure_ = file.failureLead + ": " + ec.message() + ".";
        return false;
      }
      file.temporary.clear();
    }
    return true;
  }

 private:
  void fail(const Staged& file, const std::string& why) {
    if (failed()) return;
    failure_ = file.failureLead + ": " + why +
               ".\nNothing is exported; the files already there are unchanged.";
  }

  const ExportFileWriter& writeFile_;
  std::deque<Staged> files_;  // a deque: add() hands out references that stay valid
  std::string failure_;
};

std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The script beside the .3ds, naming the model by its place in the Serious Sam folder; the
// rule that keeps it from being written, "" when it was staged.
std::string stageScript(const ExportInputs& in, Staging& files, Staged& file) {
  std::string root = findSeriousSamFolder(in.plan.modelPath);
  if (root.empty()) root = in.seriousSamRoot;
  const ScriptPlace place = placeInSeriousSam(in.plan.modelPath, root);
  if (!place.ok) return place.message;
  files.write(file, bytesOf(scriptText(place.directory, place.name, in.layoutWidth,
                                       in.layoutHeight)));
  return "";
}

// The Texture's padded copy; nothing when memory is short. The Texture itself stays as painted.
std::optional<Image> paddedTexture(const ExportInputs& in, Progress* progress) {
  try {
    Image padded;
    padded.width = static_cast<int>(in.textureWidth);
    padded.height = static_cast<int>(in.textureHeight);
    padded.pixels = padTexture(&in.workModel, in.texture, in.textureWidth, in.textureHeight, progress);
    return padded;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// The .tga and .tex of the padded texture, as the plan asks; the .tex as encoded (its bytes
// already written), or its refusal.
TexEncoded stageTextures(const ExportInputs& in, Staging& files, Staged* tga, Staged* tex,
                         Progress* progress) {
  const std::optional<Image> padded = paddedTexture(in, progress);
  checkpoint(progress, ProgressStage::writing, 0);
  if (!padded) {
    files.outOfMemory(tga ? *tga : *tex);
    return {};
  }
  try {
    if (tga) {
      const std::vector<uint8_t> bytes = encodeTga(*padded, false);
      if (bytes.empty()) throw std::bad_alloc();  // only memory can stop an image of these sides
      files.write(*tga, bytes);
    }
  } catch (const std::bad_alloc&) {
    files.outOfMemory(*tga);
  }
  if (!tex || files.failed()) return {};
  checkpoint(progress, ProgressStage::writing, 0.4);
  try {
    const MexSize mex = expectedMex(in.layoutWidth, in.layoutHeight);
    TexEncoded encoded =
        encodeTex(padded->pixels, in.textureWidth, in.textureHeight, mex.width, mex.height);
    if (encoded.ok()) files.write(*tex, encoded.bytes);
    return encoded;
  } catch (const std::bad_alloc&) {
    files.outOfMemory(*tex);
    return {};
  }
}

void stageUvPicture(const ExportInputs& in, Staging& files, Staged& file) {
  if (files.failed()) return;
  try {
    const Image picture = uvLayoutImage(in.workModel, in.layoutWidth, in.layoutHeight);
    const std::vector<uint8_t> png = encodePng(picture, false);
    if (png.empty()) throw std::bad_alloc();
    files.write(file, png);
  } catch (const std::bad_alloc&) {
    files.outOfMemory(file);
  }
}

}  // namespace

bool writeExportFile(const std::string& path, std::span<const uint8_t> bytes, std::string& why) {
  return writeWholeFile(path, bytes.data(), bytes.size(), &why) == FileWrite::ok;
}

std::string temporaryNameFor(const std::string& path) { return path + ".tmp"; }

ExportOutcome writeExport(const ExportInputs& in, Progress* progress,
                          const ExportFileWriter& writeFile) {
  const ExportPlan& plan = in.plan;
  ExportOutcome out;
  checkpoint(progress, ProgressStage::start, 0);
  // What an interrupted export of these files left, also of the kinds not written this time.
  const std::string stem = plan.folder + plan.base;
  for (const std::string& file :
       {plan.modelPath, stem + ".scr", stem + ".tga", stem + ".tex", stem + "_uv.png"})
    removeLeftover(temporaryNameFor(placeOf(file)));
  Encoded3ds encoded;
  try {
    encoded = encode3ds(in.workModel);
  } catch (const std::bad_alloc&) {
    encoded = {false, "Te weinig geheugen", {}};
  }
  if (!encoded.ok) {
    out.failure = encoded.message;
    return out;
  }
  out.leftOut = encoded.leftOut;
  Staging files(writeFile);
  files.write(files.add(plan.modelPath, true), encoded.bytes);
  encoded.bytes = {};

  Staged* script = plan.scriptPath.empty() ? nullptr : &files.add(plan.scriptPath);
  Staged* tga = plan.tgaPath.empty() ? nullptr : &files.add(plan.tgaPath);
  Staged* tex = plan.texPath.empty() ? nullptr : &files.add(plan.texPath);
  Staged* uv = plan.uvPicturePath.empty() ? nullptr : &files.add(plan.uvPicturePath);
  checkpoint(progress, ProgressStage::start, 0.5);
  const std::string scriptRefused = script && !files.failed() ? stageScript(in, files, *script) : "";
  const TexEncoded texEncoded =
      (tga || tex) && !files.failed() ? stageTextures(in, files, tga, tex, progress) : TexEncoded{};
  checkpoint(progress, ProgressStage::writing, 0.8);
  if (uv) stageUvPicture(in, files, *uv);
  // The last point where a stop leaves every file as it was.
  checkpoint(progress, ProgressStage::writing, 1);

  if (files.failed() || !files.commit()) {
    out.failure = files.failure();
    return out;
  }
  out.done = true;
  out.report = "Exported " + plan.fileName;
  if (script && scriptRefused.empty()) out.report += " + .scr";
  if (script && !scriptRefused.empty())
    out.warnings.push_back("The model is exported, but the script (.scr) is not:\n\n" +
                           scriptRefused);
  if (tga) out.report += " + .tga";
  if (tex && texEncoded.ok())
    out.report += std::string(" + .tex") + (texEncoded.scaled ? " (scaled down to max. 1024)" : "");
  if (tex && !texEncoded.ok())
    out.warnings.push_back("The .tex texture is not written:\n\n" + texEncoded.message);
  if (uv) out.report += " + UV layout";
  return out;
}
