/*
 * Runs a whole unwrap on a copy of the model as read. unwrapWatched names the layer surfaces,
 * turns the copy Y-up, picks the effective mode, runs the mirrored or plain flattening and builds
 * the Surfaces, adding one report part after each step. unwrapSourceModel wraps it so that a
 * WorkCancelled thrown through the progress becomes an empty result marked cancelled. The report
 * builders also stand alone for callers that need only one part.
 */
#include "unwrap/unwrap_model.h"

#include "base/file_io.h"
#include "base/number_text.h"
#include "unwrap/mirror.h"
#include "unwrap/surfaces.h"

UpAxis upAxisOfModelFile(const std::string& path) {
  return lowerExtension(path) == "obj" ? UpAxis::y : UpAxis::z;
}

void applyUpAxis(Model& model, UpAxis axis) {
  model.zUp = axis == UpAxis::z;
  modelToYUp(model);
}

MapMode effectiveMapMode(const Model& source, const UnwrapSettings& settings) {
  // Only keep on a model without UVs changes, to exact; keep with UVs, exact and smooth pass
  // through as they are.
  return settings.mapMode == MapMode::keep && !source.hasUVs ? MapMode::exact : settings.mapMode;
}

namespace {

UnwrapResult unwrapWatched(const Model& source, const UnwrapSettings& settings, Progress* progress) {
  UnwrapResult result;
  Model& work = result.workModel;
  UnwrapStats& stats = result.stats;
  std::string& report = result.report;
  // The report head is taken from the copy before the layers are renamed and the axis is turned,
  // and it reads only counts and flags.
  work = source;
  report = modelReportHead(work, settings.layerUnwrap);
  if (settings.layerUnwrap) layerSurfaceNames(work);
  applyUpAxis(work, settings.upAxisChoice);

  result.mapMode = effectiveMapMode(source, settings);
  // The modes differ only when keep fell back to exact, so this line appears only in that case.
  if (result.mapMode != settings.mapMode) report += "The file has no UVs: unwrapping\n";
  if (result.mapMode != MapMode::keep) {
    // A copy with the effective mode, so the unwrap and flatteningReport see exact instead of
    // keep. The caller's settings still decide mergeSurfaces below.
    UnwrapSettings used = settings;
    used.mapMode = result.mapMode;
    if (used.mirrorAxis != MirrorAxis::off)
      mirrorUnwrap(work, used, stats, kMirrorMaxPasses, progress);
    else
      unwrapPieces(work, used, stats, progress);
    report += flatteningReport(used, stats, work.triangleCount());
  }

  // Surfaces are built in keep mode too, then from the file's own UVs.
  checkpoint(progress, ProgressStage::surfaces, 0);
  stats.surfaceCount = buildSurfaces(work, settings.mergeSurfaces);
  report += surfacesReport(stats.surfaceCount, work.vertexCount(), work.triangleCount());
  checkpoint(progress, ProgressStage::done, 1);
  return result;
}

}  // namespace

UnwrapResult unwrapSourceModel(const Model& source, const UnwrapSettings& settings,
                               Progress* progress) {
  try {
    return unwrapWatched(source, settings, progress);
  } catch (const WorkCancelled&) {
    // Any half-made work model is dropped, and every other field keeps its default.
    UnwrapResult none;
    none.cancelled = true;
    return none;
  }
}

std::string modelReportHead(const Model& model, bool layerUnwrap) {
  std::string report = "Vertices: " + std::to_string(model.vertexCount()) +
                       "    Triangles: " + std::to_string(model.triangleCount()) + "\n";
  if (model.objectCount > 1)
    report += "Objects: " + std::to_string(model.objectCount) + " (combined into one)\n";
  // Any value below 1, zero or negative, counts as no split polygons.
  if (model.splitPolygons < 1)
    report += "All faces are triangles\n";
  else
    report += "Polygons split into triangles: " + std::to_string(model.splitPolygons) + "\n";
  report += "Layers: " + std::to_string(model.layerCount());
  if (layerUnwrap) report += "  (used as surfaces)";
  report += "\n";
  return report;
}

std::string fitAdviceText(const UnwrapSettings& settings, const FitAdvice& advice) {
  auto at = [](int width, int height, int margin) {
    return "at " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " with margin " +
           std::to_string(margin);
  };
  std::string text;
  // With advice 2048 × 2048 and margin 1, and settings of 512 × 512 with margin 4, this gives ";
  // they fit at 2048 × 2048 with margin 4, or at 512 × 512 with margin 1". Advice of width 0 and
  // margin -1 gives an empty text.
  if (advice.width > 0) text = at(advice.width, advice.height, settings.margin);
  if (advice.margin >= 0)
    text += (text.empty() ? "" : ", or ") +
            at(settings.layoutWidth, settings.layoutHeight, advice.margin);
  return text.empty() ? text : "; they fit " + text;
}

std::string flatteningReport(const UnwrapSettings& settings, const UnwrapStats& stats,
                             int64_t triangleCount) {
  std::string report = "Unwrapped pieces: " + std::to_string(stats.pieceCount) + "\n";
  if (settings.mirrorAxis != MirrorAxis::off) {
    report += "Mirrored: " + std::to_string(stats.mirroredCount) + " of " +
              std::to_string(triangleCount) + " triangles share UVs\n";
    if (stats.mirroredCount == 0) report += "  (no mirror image found: is the model symmetric?)\n";
  }
  report += "Scale: " + fixedText(stats.layoutScale, 1) + " pixels per unit\n";
  if (!stats.piecesFit) report += std::string(kPiecesDoNotFit) + fitAdviceText(settings, stats.fitAdvice) + "\n";
  report += "Texture used: " + fixedText(stats.textureUsed * 100, 0) + "%";
  if (stats.rotatedCount > 0) report += "  (" + std::to_string(stats.rotatedCount) + " pieces rotated)";
  report += "\n";
  if (settings.packMode == PackMode::tight) report += "Packing: tight\n";
  if (settings.mapMode == MapMode::smooth)
    report += "Largest stretch: " + fixedText((stats.largestStretch - 1) * 100, 0) + "%\n";
  // This warning is not limited to smooth mode, but exact mode always leaves the count at 0.
  if (stats.foldedCount > 0)
    report += "WARNING: " + std::to_string(stats.foldedCount) + " triangles folded over\n";
  return report;
}

std::string surfacesReport(int64_t surfaceCount, int64_t vertexCount, int64_t triangleCount) {
  std::string report = "Surfaces: " + std::to_string(surfaceCount) + "\n";
  if (!fitsIn3ds(vertexCount, triangleCount)) report += "WARNING: too large for .3ds (max. 65535)\n";
  return report;
}
