/*
 * Tests the preferences file and the settings built from it, each test using its own temporary
 * folder as the home folder. PreferencesFile stores keys as "Key = value" lines and keeps each key
 * on the line where it was first written. Reads fall back to the given default. loadPreferences
 * turns the file and the program's path into Preferences. addRecent and applyPreferencesChoice
 * change a Preferences value and write the result back to the same file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/preferences.h"
#include "base/file_io.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test, protected TempFolder {
 protected:
  PreferencesTest() : TempFolder("quillmap_prefs") {}
};

TEST_F(PreferencesTest, KeysAreWrittenInFirstWriteOrderAndReadBack) {
  const std::string folder = preferencesFolder(dir().string());
  ASSERT_EQ(folder, dir().string() + "/.Quillmap/");
  PreferencesFile file(preferencesPath(folder));
  EXPECT_EQ(file.readInt("Autosave", 5), 5);  // no file yet
  file.writeInt("Autosave", 10);
  file.writeText("LastDir", "/tmp");
  // Writing Autosave again changes its value but not its place, so the expected text still lists
  // Autosave before LastDir.
  file.writeInt("Autosave", 0);
  EXPECT_EQ(readText(folder + "Quillmap.prefs"), "\xEF\xBB\xBF\nAutosave = 0\nLastDir = /tmp\n");
  EXPECT_EQ(file.readInt("Autosave", 5), 0);
  EXPECT_EQ(file.readFolder("LastDir"), "/tmp");
  file.writeText("LastProjectDir", "/no/such/folder");
  // readFolder gives empty text for a folder that is not on disk, where /tmp above is read back as
  // stored.
  EXPECT_EQ(file.readFolder("LastProjectDir"), "");
  file.writeText("Margin", "");
  EXPECT_EQ(file.readInt("Margin", 4), 4);  // empty text gives the default
  file.writeText("TexW", " \t256px ");
  EXPECT_EQ(file.readText("TexW", ""), "256px");
  // The padded value reads as text trimmed of its spaces and tab, and as the integer 256 from its
  // leading digits.
  EXPECT_EQ(file.readInt("TexW", 512), 256);  // the leading number
}

TEST_F(PreferencesTest, NoHomeFolderReadsDefaultsAndLosesWrites) {
  // With an empty path there is no file, so the write is lost and every read returns its default.
  PreferencesFile file("");
  file.writeInt("Autosave", 9);
  EXPECT_EQ(file.readInt("Autosave", 5), 5);
  const Preferences p = loadPreferences(file, "/usr/bin/quillmap");
  // No Serious Sam folder lies above /usr/bin/quillmap, so the root falls back to this fixed
  // default.
  EXPECT_EQ(p.seriousSamRoot, "D:\\Serious Sam TSE\\");
  EXPECT_TRUE(p.writeScript && p.writeTexture && p.writeTex);
  EXPECT_FALSE(p.writePNG);
  EXPECT_EQ(p.autosave, 5);
}

TEST_F(PreferencesTest, SeriousSamFolderIsFoundAboveTheProgram) {
  const fs::path game = dir() / "Serious Sam";
  fs::create_directories(game / "Bin");
  fs::create_directories(game / "Tools" / "Quillmap");
  // This file under Bin makes "Serious Sam" the folder found when searching upward from the
  // program's folder.
  std::ofstream(game / "Bin" / "SeriousModeler.exe") << "x";
  const std::string exe = (game / "Tools" / "Quillmap" / "quillmap").string();
  EXPECT_EQ(findSeriousSamFolder(exe), game.string() + "/");
  // A program path with no such folder above it gives empty text.
  EXPECT_EQ(findSeriousSamFolder((dir() / "elsewhere" / "quillmap").string()), "");
  PreferencesFile file(preferencesPath(preferencesFolder(dir().string())));
  // The fresh file holds no root key, so loadPreferences takes the folder found from the program
  // path.
  EXPECT_EQ(loadPreferences(file, exe).seriousSamRoot, game.string() + "/");
}

TEST_F(PreferencesTest, RecentList) {
  PreferencesFile file(preferencesPath(preferencesFolder(dir().string())));
  Preferences p;
  // Nine adds go into a list of eight, newest first: model8 ends at index 0 and model0 drops off
  // the end.
  for (int i = 0; i < 9; ++i) addRecent(p, file, "/m/model" + std::to_string(i) + ".obj");
  EXPECT_EQ(p.recentFiles[0], "/m/model8.obj");
  EXPECT_EQ(p.recentFiles[7], "/m/model1.obj");  // model0 pushed out
  // This path differs from model4 only in case. It moves to the front in its new spelling, the old
  // entry is removed, and model1 stays last.
  addRecent(p, file, "/M/MODEL4.OBJ");
  EXPECT_EQ(p.recentFiles[0], "/M/MODEL4.OBJ");
  EXPECT_EQ(p.recentFiles[1], "/m/model8.obj");
  EXPECT_EQ(std::count(p.recentFiles.begin(), p.recentFiles.end(), "/m/model4.obj"), 0);
  EXPECT_EQ(p.recentFiles[7], "/m/model1.obj");
  // The list is stored in the file, so loading again gives the same entries in the same order.
  const Preferences reread = loadPreferences(file, "");
  EXPECT_EQ(reread.recentFiles, p.recentFiles);
}

TEST_F(PreferencesTest, DialogChoiceGetsASeparatorAndIsWrittenInOrder) {
  const std::string folder = preferencesFolder(dir().string());
  PreferencesFile file(preferencesPath(folder));
  file.writeInt("Autosave", 5);  // an existing key keeps its line
  Preferences p;
  PreferencesChoice choice;
  choice.seriousSamRoot = "/games/Serious Sam";
  choice.writeScript = false;
  choice.writePNG = true;
  choice.autosave = 0;
  applyPreferencesChoice(p, file, choice);
  // A separator is appended to a folder typed without one.
  EXPECT_EQ(p.seriousSamRoot, "/games/Serious Sam/");
  EXPECT_FALSE(p.writeScript);
  EXPECT_TRUE(p.writePNG);
  EXPECT_EQ(p.autosave, 0);
  EXPECT_EQ(readText(folder + "Quillmap.prefs"),
            "\xEF\xBB\xBF\nAutosave = 0\nSeriousSamRoot = /games/Serious Sam/\nWriteScript = 0\n"
            "WriteTexture = 1\nWritePNG = 1\nWriteTex = 1\n");
  const Preferences reread = loadPreferences(file, "");
  EXPECT_EQ(reread.seriousSamRoot, "/games/Serious Sam/");
  EXPECT_FALSE(reread.writeScript);
  EXPECT_TRUE(reread.writePNG);
  EXPECT_EQ(reread.autosave, 0);
  // A folder that already ends in a separator of either kind stays as typed.
  for (const char* typed : {"/games/ssam/", "D:\\Serious Sam TSE\\"}) {
    choice.seriousSamRoot = typed;
    applyPreferencesChoice(p, file, choice);
    EXPECT_EQ(p.seriousSamRoot, typed);
    EXPECT_EQ(file.readText("SeriousSamRoot", "?"), typed);
  }
}

// A stored or default folder that is not on this machine shows as not set, and leaving it so
// keeps the stored key; a folder that exists shows, and emptying it empties the key. A
// relative folder is stored absolute.
TEST_F(PreferencesTest, SeriousSamFolderNotOnThisMachineShowsAsNotSet) {
  PreferencesFile file(preferencesPath(preferencesFolder(dir().string())));
  // The default root does not exist on this machine, so the dialog shows it as empty.
  Preferences p = loadPreferences(file, "/usr/bin/quillmap");
  EXPECT_EQ(p.seriousSamRoot, "D:\\Serious Sam TSE\\");
  EXPECT_EQ(shownSeriousSamFolder(p), "");
  PreferencesChoice choice;  // the folder left empty, as shown
  choice.autosave = 7;
  // Applying the empty shown folder keeps the default in memory and writes no SeriousSamRoot key.
  // Autosave is still written.
  applyPreferencesChoice(p, file, choice);
  EXPECT_EQ(p.seriousSamRoot, "D:\\Serious Sam TSE\\");
  EXPECT_EQ(file.readText("SeriousSamRoot", "no key"), "no key");
  EXPECT_EQ(file.readInt("Autosave", 5), 7);
  file.writeText("SeriousSamRoot", "/no/such/folder/");
  p = loadPreferences(file, "");
  EXPECT_EQ(shownSeriousSamFolder(p), "");
  // A stored folder that does not exist likewise stays in the file when the dialog leaves it
  // empty.
  applyPreferencesChoice(p, file, choice);
  EXPECT_EQ(file.readText("SeriousSamRoot", ""), "/no/such/folder/");

  fs::create_directories(dir() / "game");
  const fs::path before = fs::current_path();
  // The current folder is changed so that "./game" resolves under dir(). It is restored right
  // after so later steps and tests see the usual folder.
  fs::current_path(dir());
  choice.seriousSamRoot = "./game";
  applyPreferencesChoice(p, file, choice);
  fs::current_path(before);
  EXPECT_EQ(p.seriousSamRoot, (dir() / "game").string() + "/");
  EXPECT_EQ(file.readText("SeriousSamRoot", ""), p.seriousSamRoot);
  EXPECT_EQ(shownSeriousSamFolder(p), p.seriousSamRoot);
  // Emptying a folder that exists clears the root and writes an empty key.
  choice.seriousSamRoot = "";
  applyPreferencesChoice(p, file, choice);
  EXPECT_EQ(p.seriousSamRoot, "");
  EXPECT_EQ(file.readText("SeriousSamRoot", "?"), "");
}

}  // namespace
