// What the progress bar shows while a model is opened: the unwrap's stages in order, the bar
// never going back, and moving through the long stages by the work done instead of jumping
// over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/background_job.h"
#include "app/controller.h"
#include "tests/flows/program_test.h"
#include "tools/meshgen/meshgen.h"

// For the messages of a failed comparison.
void PrintTo(ProgressStage stage, std::ostream* out) { *out << "stage " << static_cast<int>(stage); }

namespace {

// Hears every report of the unwrap that opening a model runs, as the batch mode's line does.
struct WatchingUi : ScriptedUi {
  struct Heard {
    ProgressStage stage;
    double fraction;
  };
  std::vector<Heard> heard;
  Progress watcher{[this](ProgressStage stage, double fraction) { heard.push_back({stage, fraction}); }};
  Progress* unwrapProgress() override { return &watcher; }
};

class OpeningProgress : public ProgramTest {
 protected:
  OpeningProgress() : ProgramTest("quillmap_opening_progress") {}

  // The reports heard while the model is opened with these settings.
  std::vector<WatchingUi::Heard> opened(const std::string& file, const UnwrapSettings& settings) {
    session_ = Session{};
    session_.document.settings = settings;
    WatchingUi ui;
    Controller controller(session_, ui, prefs_, prefsFile_, path("prefs") + "/");
    EXPECT_TRUE(controller.openFile(file));
    EXPECT_TRUE(session_.document.modelLoaded);
    return ui.heard;
  }
};

// The longest step of a stage's fraction from 0 to 1 through the reports heard in it.
double longestStep(const std::vector<WatchingUi::Heard>& heard, ProgressStage stage) {
  double last = 0, longest = 0;
  for (const WatchingUi::Heard& h : heard)
    if (h.stage == stage) {
      longest = std::max(longest, h.fraction - last);
      last = h.fraction;
    }
  return std::max(longest, 1 - last);
}

TEST_F(OpeningProgress, TheBarGoesThroughTheStagesInOrderAndNeverBack) {
  const std::string file = path("bulgy.obj");
  ASSERT_TRUE(genWriteFile(genBulgySphere(48, 25), file));
  struct Case {
    const char* name;
    MapMode mode;
    PackMode packing;
    int maxAngle, maxStretch;
    double longestFlatteningStep;  // of the stage
  };
  const Case cases[] = {
      {"exact", MapMode::exact, PackMode::standard, 40, 30, 0.01},
      {"smooth", MapMode::smooth, PackMode::standard, 40, 30, 0.3},
      // Large charts, cut and cut again.
      {"smooth, charts cut", MapMode::smooth, PackMode::standard, 89, 2, 0.3},
      {"smooth, tight", MapMode::smooth, PackMode::tight, 40, 30, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnwrapSettings settings;
    settings.mapMode = c.mode;
    settings.packMode = c.packing;
    settings.maxAngle = c.maxAngle;
    settings.maxStretch = c.maxStretch;
    const std::vector<WatchingUi::Heard> heard = opened(file, settings);
    ASSERT_FALSE(heard.empty());
    std::vector<ProgressStage> stages;
    double bar = 0;
    for (const WatchingUi::Heard& h : heard) {
      EXPECT_GE(h.fraction, 0);
      EXPECT_LE(h.fraction, 1);
      if (stages.empty() || stages.back() != h.stage) stages.push_back(h.stage);
      const double now = jobFraction(JobKind::open, h.stage, h.fraction);
      EXPECT_GE(now, bar) << testing::PrintToString(h.stage) << " at " << h.fraction;
      bar = now;
    }
    EXPECT_EQ(stages, (std::vector{ProgressStage::weld, ProgressStage::pieces,
                                   ProgressStage::flattening, ProgressStage::packing,
                                   ProgressStage::surfaces, ProgressStage::done}));
    EXPECT_EQ(bar, 1.0);
    // The long stages move as the work is done, not from their start to their end at once.
    EXPECT_LE(longestStep(heard, ProgressStage::flattening), c.longestFlatteningStep);
    EXPECT_LE(longestStep(heard, ProgressStage::packing), 0.1);
  }
}

}  // namespace
