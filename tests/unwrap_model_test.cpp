// The report of an unwrap: the lines that only unusual layouts or sizes give.
#include <gtest/gtest.h>

#include "base/number_text.h"
#include "tests/unwrap_checks.h"
#include "unwrap/unwrap_model.h"

namespace {

// Unwraps the same sphere twice, once with no turning and once turning all pieces: the usage line
// gains a "(N pieces rotated)" suffix only when some were turned. The percent is built as the
// report writes it, the used fraction times 100 with no decimals.
TEST(UnwrapReport, TurnedPiecesAreCountedOnTheUsageLine) {
  const Model sphere = modelOf(genSphere(16, 8));
  UnwrapSettings settings;
  settings.mapMode = MapMode::smooth;
  settings.upAxisChoice = UpAxis::y;
  for (RotateMode rotate : {RotateMode::never, RotateMode::all}) {
    settings.rotateMode = rotate;
    const UnwrapResult r = unwrapSourceModel(sphere, settings);
    const std::string used = "Texture used: " + fixedText(r.stats.textureUsed * 100, 0) + "%";
    if (rotate == RotateMode::never) {
      EXPECT_EQ(r.stats.rotatedCount, 0);
      EXPECT_NE(r.report.find(used + "\nLargest stretch: "), std::string::npos) << r.report;
    } else {
      // The suffix says "pieces", so the check needs more than one turned piece.
      ASSERT_GT(r.stats.rotatedCount, 1);
      EXPECT_NE(r.report.find(used + "  (" + std::to_string(r.stats.rotatedCount) +
                              " pieces rotated)\nLargest stretch: "),
                std::string::npos)
          << r.report;
    }
  }
}

TEST(UnwrapReport, FoldedTrianglesWarnAfterTheStretch) {
  UnwrapSettings smooth;
  smooth.mapMode = MapMode::smooth;
  UnwrapStats stats;
  stats.pieceCount = 4;
  stats.layoutScale = 12.34;
  stats.textureUsed = 0.5;
  stats.largestStretch = 1.4;
  stats.foldedCount = 3;
  // Worked numbers: scale 12.34 prints with one decimal as 12.3, used 0.5 as 50%, and stretch 1.4
  // as 40%, the part above 1.
  EXPECT_EQ(flatteningReport(smooth, stats, 100),
            "Unwrapped pieces: 4\nScale: 12.3 pixels per unit\nTexture used: 50%\n"
            "Largest stretch: 40%\nWARNING: 3 triangles folded over\n");
  stats.foldedCount = 0;
  EXPECT_EQ(flatteningReport(smooth, stats, 100).find("WARNING"), std::string::npos);

  // Exact mode has no stretch line; its folded count is always 0.
  UnwrapSettings exact;
  // A stretch of 1 and the folded count of 0 set above are what exact mode would give.
  stats.largestStretch = 1;
  EXPECT_EQ(flatteningReport(exact, stats, 100),
            "Unwrapped pieces: 4\nScale: 12.3 pixels per unit\nTexture used: 50%\n");
}

TEST(UnwrapReport, SizeWarningAboveWhatA3dsHolds) {
  const std::string warning = "WARNING: too large for .3ds (max. 65535)\n";
  struct Case {
    int64_t vertices, triangles;
    bool warns;
  };
  // 65535 is the largest count that stays quiet; either count at 65536 warns, and zero counts do
  // not.
  const Case cases[] = {
      {65535, 65535, false}, {65536, 10, true}, {10, 65536, true}, {65536, 65536, true}, {0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(surfacesReport(7, c.vertices, c.triangles), "Surfaces: 7\n" + (c.warns ? warning : ""))
        << c.vertices << " vertices, " << c.triangles << " triangles";
}

// Pieces that do not fit say where they would: the smallest texture at the same margin and the
// largest margin at the same texture, each checked by unwrapping there (and one step short of it).
TEST(UnwrapReport, PiecesThatDoNotFitSayWhereTheyWould) {
  // A 64 × 64 texture with margin 8 is too small for these pieces, so the report must carry
  // advice.
  const Model crumpled = modelOf(genCrumpledSphere(12, 12));  // some 200 pieces
  UnwrapSettings settings;
  settings.upAxisChoice = UpAxis::y;
  settings.layoutWidth = settings.layoutHeight = 64;
  settings.margin = 8;
  const UnwrapResult r = unwrapSourceModel(crumpled, settings);
  ASSERT_FALSE(r.stats.piecesFit);
  const FitAdvice advice = r.stats.fitAdvice;
  // The advised margin must leave room for the check one step past it to still be below the given
  // margin of 8.
  ASSERT_GT(advice.width, 128);
  ASSERT_GE(advice.margin, 0);
  ASSERT_LT(advice.margin + 1, settings.margin);
  EXPECT_NE(r.report.find(std::string(kPiecesDoNotFit) + "; they fit at " +
                          std::to_string(advice.width) + " \u00d7 " + std::to_string(advice.height) +
                          " with margin 8, or at 64 \u00d7 64 with margin " +
                          std::to_string(advice.margin) + "\n"),
            std::string::npos)
      << r.report;

  // Unwraps again on a square texture of this side and margin and tells whether every piece fit.
  auto fitsAt = [&](int side, int margin) {
    UnwrapSettings at = settings;
    at.layoutWidth = at.layoutHeight = side;
    at.margin = margin;
    return unwrapSourceModel(crumpled, at).stats.piecesFit;
  };
  EXPECT_TRUE(fitsAt(advice.width, settings.margin));
  // One step short of the advised size is taken as half of it.
  EXPECT_FALSE(fitsAt(advice.width / 2, settings.margin));
  EXPECT_TRUE(fitsAt(64, advice.margin));
  EXPECT_FALSE(fitsAt(64, advice.margin + 1));
}

TEST(UnwrapReport, FitAdviceNamesWhatWasFound) {
  UnwrapSettings settings;
  settings.layoutWidth = 512;
  settings.layoutHeight = 256;
  settings.margin = 4;
  struct Case {
    FitAdvice advice;
    const char* text;
  };
  // A width of 0 drops the size alternative, a margin of -1 drops the margin alternative, and with
  // both gone the text is empty; a margin of 0 is still named.
  const Case cases[] = {
      {{2048, 1024, 1}, "; they fit at 2048 \u00d7 1024 with margin 4, or at 512 \u00d7 256 with margin 1"},
      {{1024, 512, -1}, "; they fit at 1024 \u00d7 512 with margin 4"},
      {{0, 0, 0}, "; they fit at 512 \u00d7 256 with margin 0"},
      {{0, 0, -1}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fitAdviceText(settings, c.advice), c.text);
}

}  // namespace
