// Standard against tight packing: the whole unwrap of each model (512 x 512, margin 4) with
// both, in the same run, exact (argument 0) and smooth (1). Counters: the seconds of each, their
// ratio, the texture use of each, and the longest wait of the tight run between two of its
// checkpoints (what a Cancel waits for at most).
//
// The models are generated, among them many small pieces (a crumpled sphere, nearly one piece a
// triangle); QUILLMAP_BENCH_MODELS names a folder whose .obj and .3ds files are used instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/generated_model.h"
#include "unwrap/unwrap_model.h"

namespace {

struct NamedModel {
  std::string name;
  Model model;
  UpAxis up = UpAxis::y;
};

std::vector<NamedModel> benchModels() {
  std::vector<NamedModel> models;
  if (const char* folder = std::getenv("QUILLMAP_BENCH_MODELS")) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".obj" || ext == ".3ds") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      NamedModel m{path.filename().string(), {}, path.extension() == ".obj" ? UpAxis::y : UpAxis::z};
      if (readModelFile(path.string(), m.model).ok) models.push_back(std::move(m));
    }
    return models;
  }
  models.push_back({"cylinder", modelOf(genCylinder(32))});
  models.push_back({"parts", modelOf(genParts())});
  models.push_back({"sphere", modelOf(genSphere(48, 24))});
  models.push_back({"bulgySphere", modelOf(genBulgySphere(80, 51))});
  models.push_back({"crumpledSphere3k", modelOf(genCrumpledSphere(40, 40))});
  models.push_back({"crumpledSphere31k", modelOf(genCrumpledSphere(125, 126))});
  models.push_back({"sphere60k", sphere60k()});
  return models;
}

const std::vector<NamedModel>& models() {
  static const std::vector<NamedModel> all = benchModels();
  return all;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TightAgainstStandard(benchmark::State& state, const NamedModel* m) {
  UnwrapSettings settings;
  settings.mapMode = state.range(0) ? MapMode::smooth : MapMode::exact;
  settings.upAxisChoice = m->up;
  double standardSeconds = 0, tightSeconds = 0, longestWait = 0;
  UnwrapResult standard, tight;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    standard = unwrapSourceModel(m->model, settings);
    standardSeconds += secondsSince(start);

    UnwrapSettings tightSettings = settings;
    tightSettings.packMode = PackMode::tight;
    auto last = std::chrono::steady_clock::now();
    Progress watched([&](ProgressStage, double) {
      const auto now = std::chrono::steady_clock::now();
      longestWait = std::max(longestWait, std::chrono::duration<double>(now - last).count());
      last = now;
    });
    start = std::chrono::steady_clock::now();
    tight = unwrapSourceModel(m->model, tightSettings, &watched);
    tightSeconds += secondsSince(start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["triangles"] = static_cast<double>(m->model.triangleCount());
  state.counters["pieces"] = static_cast<double>(standard.stats.pieceCount);
  state.counters["standard_s"] = standardSeconds / n;
  state.counters["tight_s"] = tightSeconds / n;
  state.counters["ratio"] = tightSeconds / std::max(standardSeconds, 1e-9);
  state.counters["standardUse"] = standard.stats.textureUsed * 100;
  state.counters["tightUse"] = tight.stats.textureUsed * 100;
  state.counters["longestWait_s"] = longestWait;
}

const bool registered = [] {
  for (const NamedModel& m : models())
    benchmark::RegisterBenchmark(("BM_TightAgainstStandard/" + m.name).c_str(),
                                 BM_TightAgainstStandard, &m)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
