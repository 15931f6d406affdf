// File > Export to Serious Sam and the Texture menu, run through the controller with a
// scripted Ui inside a fake Serious Sam folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/controller.h"
#include "app/export_plan.h"
#include "base/file_io.h"
#include "export/pad.h"
#include "export/uv_layout.h"
#include "image/image.h"
#include "model/readers.h"
#include "tests/flows/program_test.h"
#include "tools/meshgen/meshgen.h"

namespace {

namespace fs = std::filesystem;

// Dialog title the export's save dialog must carry. It is compared verbatim in the first test, so
// any change to the controller's wording has to be made here as well.
constexpr const char* kExportTitle =
    "Export to Serious Sam (choose a folder inside the Serious Sam folder)";

// Each test starts in a fresh temporary folder holding a small game tree (SS/Bin with an empty
// executable file, and SS/Models), a controller and a preference that points at SS/. Tests later
// change prefs_ and the controller acts on those changes, so it reads the preferences when a
// command runs.
class ExportFlow : public ProgramTest {
 protected:
  ExportFlow() : ProgramTest("quillmap_export_flow") {
    // create_directories also makes SS itself, so one call per leaf folder is enough.
    fs::create_directories(dir() / "SS" / "Bin");
    fs::create_directories(dir() / "SS" / "Models");
    writeText(path("SS/Bin/SeriousSam.exe"), "");
    makeController();
    // root() ends in a slash, which is the form the dialogs are expected to propose (see the
    // folder checks below).
    prefs_.seriousSamRoot = root();
  }

  // Ends with "/", e.g. "<temp>/SS/", because dialog folders are compared to it character for
  // character.
  std::string root() const { return path("SS") + "/"; }
  std::string models() const { return root() + "Models/"; }

  // The house model (or another) opened as a new project with a layout of w x h.
  void openHouse(int w = 512, int h = 512, const GenMesh& mesh = genTwoObjects()) {
    // The layout size is set before the model is opened so the new project takes it. paint() falls
    // back to it when given no size.
    session_.document.settings.layoutWidth = w;
    session_.document.settings.layoutHeight = h;
    ASSERT_TRUE(genWriteFile(mesh, path("house.3ds")));
    ASSERT_TRUE(controller_->openFile(path("house.3ds")));
    ASSERT_TRUE(session_.document.modelLoaded);
    // Opening a model leaves a note in the status bar. Clearing it means each test sees only the
    // note of its own export.
    ui_.statusText[kStatusNote].clear();
  }
  // A texture of w x h (default: the layout size) in the Surface colours over grey.
  void paint(int64_t w = 0, int64_t h = 0) {
    // Surface colours over a fully transparent grey. A zero w or h means the layout's size, so
    // paint() on a 2048 x 2048 layout gives a 2048 x 2048 texture.
    session_.document.texture.newTexture(NewTextureKind::surfaceColours, rgba(50, 60, 70, 0),
               w ? w : session_.document.settings.layoutWidth,
               h ? h : session_.document.settings.layoutHeight, &session_.document.workModel);
  }
  // Queues the path the scripted save dialog will return, then runs the export. An empty path
  // makes the dialog cancel, and the export then returns false.
  bool exportTo(const std::string& chosen) {
    ui_.savePaths.push_back(chosen);
    return controller_->exportToSeriousSam();
  }
  // Sorted, because directory iteration order is not defined by the filesystem and the tests
  // compare whole lists.
  std::vector<std::string> filesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// With a 2048 layout and the PNG preference on, one export writes five files and names them all in
// one status note.
TEST_F(ExportFlow, WritesEveryFileAndReportsThemInOrder) {
  openHouse(2048, 2048);
  paint();
  // Adds the UV layout picture, house_uv.png, to the files written.
  prefs_.writePNG = true;
  const std::vector<uint32_t> painted = session_.document.texture.pixels();
  // Cleared so the check below can show that the first export marks the project changed (it now
  // remembers an export path).
  session_.document.projectChanged = false;

  // The dialog returns a name without an extension, and the written file is still house.3ds.
  ASSERT_TRUE(exportTo(models() + "house"));  // no extension: ".3ds" is added
  ASSERT_EQ(ui_.saveDialogs.size(), 1u);
  EXPECT_EQ(ui_.saveDialogs[0].title, kExportTitle);
  EXPECT_EQ(ui_.saveDialogs[0].filter, "3D Studio (*.3ds)|*.3ds");
  // With no export remembered, the proposal is the game root plus the model's name, not the Models
  // folder.
  EXPECT_EQ(ui_.saveDialogs[0].folder, root());  // the Serious Sam folder + the model's name
  EXPECT_EQ(ui_.saveDialogs[0].fileName, "house.3ds");
  EXPECT_TRUE(ui_.shown.empty()) << ui_.lastText();
  // 2048 exceeds 1024, so the .tex is written at half size and the note says so.
  EXPECT_EQ(ui_.statusText[kStatusNote],
            "Exported house.3ds + .scr + .tga + .tex (scaled down to max. 1024) + UV layout");
  EXPECT_EQ(filesIn(models()), (std::vector<std::string>{"house.3ds", "house.scr", "house.tex",
                                                         "house.tga", "house_uv.png"}));
  EXPECT_EQ(session_.document.exportPath, models() + "house.3ds");
  EXPECT_TRUE(session_.document.projectChanged);

  // The .3ds is the work model; the .scr names it relative to the Serious Sam folder.
  Model back;
  ASSERT_TRUE(read3ds(models() + "house.3ds", back).ok);
  EXPECT_EQ(back.vertices, session_.document.workModel.vertices);
  const std::string script = readText(models() + "house.scr");
  EXPECT_NE(script.find("TEXTURE_DIM 2.00 2.00\r\n"), std::string::npos);
  // The script uses backslashes and CRLF line ends, and names the folder relative to the root:
  // Models\.
  EXPECT_NE(script.find("DIRECTORY Models\\\r\nMIP_MODELS 1\r\n    house.3ds\r\n"), std::string::npos);
  // The .tga is the padded texture; the texture itself is untouched.
  const std::vector<uint32_t> padded =
      padTexture(&session_.document.workModel, painted, 2048, 2048);
  // Padding really changes pixels here, so the equal check on the texture below proves the export
  // worked on a copy.
  EXPECT_NE(padded, painted);
  EXPECT_EQ(session_.document.texture.pixels(), painted);
  Image expectedTga(2048, 2048);
  expectedTga.pixels = padded;
  EXPECT_EQ(readText(models() + "house.tga"), [&] {
    const std::vector<uint8_t> b = encodeTga(expectedTga, false);
    return std::string(b.begin(), b.end());
  }());
  // A 96-byte header plus 1024 x 1024 pixels at 3 bytes each: 96 + 3145728 = 3145824 bytes, so the
  // 2048 texture was halved.
  EXPECT_EQ(fs::file_size(models() + "house.tex"), 96u + 1024 * 1024 * 3);
  const std::optional<Image> uv = loadImage(models() + "house_uv.png");
  ASSERT_TRUE(uv);
  EXPECT_EQ(*uv, uvLayoutImage(session_.document.workModel, 2048, 2048));

  // Exporting again to the same file asks nothing, though every file exists.
  ui_.statusText[kStatusNote].clear();
  session_.document.projectChanged = false;
  // The same file typed in upper case counts as the last export's place. There is no overwrite
  // question and no project change, but the note uses the name as typed.
  ASSERT_TRUE(exportTo(models() + "HOUSE.3DS"));
  EXPECT_TRUE(ui_.shown.empty()) << ui_.lastText();
  EXPECT_EQ(ui_.saveDialogs[1].folder, models());  // proposes the remembered file
  EXPECT_EQ(ui_.saveDialogs[1].fileName, "house.3ds");
  EXPECT_FALSE(session_.document.projectChanged);  // the same path, ignoring case
  EXPECT_EQ(ui_.statusText[kStatusNote],
            "Exported HOUSE.3DS + .scr + .tga + .tex (scaled down to max. 1024) + UV layout");
}

// The project is saved as work/villa so that the proposed name comes from the project, not from
// the model file.
TEST_F(ExportFlow, ProposesTheProjectNameAndAppendsTheExtensionOnlyWhenNeeded) {
  openHouse();
  // With no script, each case writes only the .3ds and no texture files, which keeps the file
  // checks simple.
  prefs_.writeScript = false;
  ui_.savePaths.push_back(path("work/villa"));
  fs::create_directories(dir() / "work");
  ASSERT_TRUE(controller_->save());
  const struct {
    std::string chosen, written;
  } cases[] = {
      {models() + "a.3DS", models() + "a.3DS"},
      {models() + "b", models() + "b.3ds"},
      {models() + "c.obj", models() + "c.obj.3ds"},
  };
  // ".3ds" is added only when the chosen name lacks it in any case. "a.3DS" stays as is, "b"
  // becomes b.3ds, and "c.obj" becomes c.obj.3ds.
  for (const auto& c : cases) {
    // Forgetting the last export makes every dialog propose the root plus villa.3ds again, instead
    // of the previous file.
    session_.document.exportPath.clear();
    ASSERT_TRUE(exportTo(c.chosen));
    EXPECT_EQ(ui_.saveDialogs.back().folder, root());
    EXPECT_EQ(ui_.saveDialogs.back().fileName, "villa.3ds");
    EXPECT_TRUE(fs::exists(c.written)) << c.written;
    EXPECT_EQ(session_.document.exportPath, c.written);
  }
  // Cancelling the dialog writes nothing.
  ASSERT_FALSE(exportTo(""));
  EXPECT_EQ(session_.document.exportPath, models() + "c.obj.3ds");
}

TEST_F(ExportFlow, AsksBeforeOverwritingOtherFiles) {
  openHouse();
  paint();
  // All four files an export with script and texture would write already exist, each holding
  // "old".
  for (const char* ext : {".3ds", ".scr", ".tga", ".tex"}) writeText(models() + "old" + ext, "old");
  // Files are listed in .3ds, .scr, .tga, .tex order, and the .scr alone carries the animation
  // warning after two spaces.
  const std::string question =
      "These files already exist:\nold.3ds\nold.scr  (may contain animations!)\nold.tga\nold.tex\n"
      "\nOverwrite them?";

  // Answering No leaves every file as it was and remembers no export path.
  ui_.answers.push_back(Answer::no);
  EXPECT_FALSE(exportTo(models() + "old.3ds"));
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].title, "Quillmap");
  EXPECT_EQ(ui_.shown[0].text, question);
  EXPECT_EQ(ui_.shown[0].icon, Icon::warning);
  EXPECT_EQ(ui_.shown[0].buttons, Buttons::yesNo);
  for (const char* ext : {".3ds", ".scr", ".tga", ".tex"}) EXPECT_EQ(readText(models() + "old" + ext), "old");
  EXPECT_EQ(session_.document.exportPath, "");

  ui_.answers.push_back(Answer::yes);
  EXPECT_TRUE(exportTo(models() + "old.3ds"));
  EXPECT_EQ(ui_.shown[1].text, question);
  for (const char* ext : {".3ds", ".scr", ".tga", ".tex"}) EXPECT_NE(readText(models() + "old" + ext), "old");

  // Only the files this export would write are listed: without a texture, no .tga or .tex;
  // without the script preference, no .scr.
  session_.document.texture.clear();
  prefs_.writeScript = false;
  writeText(models() + "other.scr", "old");
  writeText(models() + "other.tga", "old");
  EXPECT_TRUE(exportTo(models() + "other.3ds"));  // nothing of it exists: no question
  EXPECT_EQ(ui_.shown.size(), 2u);
  // Switching the script back on brings other.scr into the question; other.tga still is not
  // written, so it is not named.
  prefs_.writeScript = true;
  // Cleared so that other.3ds, written just above, is not taken as the last export's place, which
  // would skip the question.
  session_.document.exportPath.clear();
  ui_.answers.push_back(Answer::no);
  EXPECT_FALSE(exportTo(models() + "other.3ds"));
  EXPECT_EQ(ui_.lastText(),
            "These files already exist:\nother.3ds\nother.scr  (may contain animations!)\n"
            "\nOverwrite them?");
  // The note of the export before is not taken for this one's.
  EXPECT_EQ(ui_.statusText[kStatusNote], "");
}

// Each case is refused with one message box. Nothing may be written anywhere, checked after the
// loop.
TEST_F(ExportFlow, RefusesWithoutWritingAnything) {
  openHouse();
  paint();
  const std::string model = path("house.3ds");
  const std::string modelBytes = readText(model);
  fs::create_directories(dir() / "sub");
  const struct {
    const char* what;
    std::function<void()> before;
    std::string chosen;
    std::string message;
    Icon icon;
  } cases[] = {
      {"layout change", [&] { session_.layoutChange.layoutChanging = true; }, "",
       "Lock or cancel the layout change first.", Icon::information},
      {"model file in other case", [] {}, path("HOUSE.3DS"),
       "This is the original model file. Choose another name.", Icon::warning},
      {"model file spelt another way", [] {}, path("sub/../house"),
       "This is the original model file. Choose another name.", Icon::warning},
      {"folder missing", [] {}, path("missing/house.3ds"),
       "Kan bestand niet maken: " + path("missing/house.3ds") +
           ": No such file or directory.\nNothing is exported; the files already there are "
           "unchanged.",
       Icon::error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset before every case so only the first case hits the layout-change refusal.
    session_.layoutChange.layoutChanging = false;
    c.before();
    ui_.shown.clear();
    // The layout case queues no path; it is refused before any dialog opens.
    if (!c.chosen.empty()) ui_.savePaths.push_back(c.chosen);
    EXPECT_FALSE(controller_->exportToSeriousSam());
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, c.message);
    EXPECT_EQ(ui_.shown[0].title, "Quillmap");
    EXPECT_EQ(ui_.shown[0].icon, c.icon);
    // Every queued path was taken, so the other refusals come after the dialog, once the chosen
    // name is known.
    EXPECT_TRUE(ui_.savePaths.empty());
  }
  EXPECT_EQ(readText(model), modelBytes);
  // Only the fixture's own entries remain in the temporary folder, plus the generated model, still
  // byte for byte as read above.
  EXPECT_EQ(filesIn(path("")), (std::vector<std::string>{"SS", "house.3ds", "prefs", "sub"}));
  EXPECT_TRUE(filesIn(models()).empty());
  EXPECT_EQ(session_.document.exportPath, "");
  EXPECT_EQ(ui_.statusText[kStatusNote], "");

  // No model: nothing at all.
  Session empty;
  // A session with no model loaded makes the export return false.
  Controller idle(empty, ui_, prefs_, prefsFile_, "");
  EXPECT_FALSE(idle.exportToSeriousSam());
}

// When the script cannot be written, the .3ds and both texture files still are. One warning
// explains why, and the note leaves .scr out.
TEST_F(ExportFlow, AFailedScriptStillWritesTheTextures) {
  openHouse();
  paint();
  const std::string notInside =
      ").\nSerious Modeler can only use files inside that folder.\n\n"
      "If this is not your Serious Sam folder, change it in Tools > Preferences.";
  const std::string lead = "The model is exported, but the script (.scr) is not:\n\n";
  fs::create_directories(dir() / "elsewhere");
  fs::create_directories(dir() / "SS" / "My Models");
  // 120 characters of folder name push the script's paths past the 127-character line limit the
  // message names.
  fs::create_directories(dir() / "SS" / std::string(120, 'd'));
  const struct {
    std::string chosen, base, message;
  } cases[] = {
      {path("elsewhere/house.3ds"), path("elsewhere/house"),
       "The file is not inside the Serious Sam folder (" + root() + notInside},
      {root() + "My Models/house.3ds", root() + "My Models/house",
       "The folder or file name contains a space:\nMy Models\\house.3ds"
       "\nSerious Modeler cannot read names with spaces in a script."},
      {root() + "house.3ds", root() + "house",
       "Put the model in a subfolder of the Serious Sam folder (" + root() + "),\nfor example " +
           root() + "MyModels\\\n\nIf this is not your Serious Sam folder, change it in Tools > "
                    "Preferences."},
      {root() + std::string(120, 'd') + "/house.3ds", root() + std::string(120, 'd') + "/house",
       "The path is too long for Serious Modeler (maximum 127 characters per line)."},
  };
  // The cases are a folder outside the root, a space in a name, a file directly in the root, and a
  // path too long.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    ui_.shown.clear();
    ASSERT_TRUE(exportTo(c.chosen));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, lead + c.message);
    EXPECT_EQ(ui_.shown[0].icon, Icon::warning);
    // The PNG preference is off in this fixture, so the note ends at .tex.
    EXPECT_EQ(ui_.statusText[kStatusNote], "Exported " + fileNameOf(c.chosen) + " + .tga + .tex");
    EXPECT_TRUE(fs::exists(c.base + ".3ds"));
    EXPECT_TRUE(fs::exists(c.base + ".tga"));
    EXPECT_TRUE(fs::exists(c.base + ".tex"));
    EXPECT_FALSE(fs::exists(c.base + ".scr"));
  }
}

TEST_F(ExportFlow, FindsTheSeriousSamFolderAboveTheFileBeforeThePreference) {
  openHouse();
  // A preference pointing at a Windows drive cannot match here. The root is found by walking up
  // from the chosen file, which gives DIRECTORY Models\Cars\.
  prefs_.seriousSamRoot = "D:\\Serious Sam TSE\\";
  fs::create_directories(dir() / "SS" / "Models" / "Cars");
  ASSERT_TRUE(exportTo(models() + "Cars/house.3ds"));
  EXPECT_TRUE(ui_.shown.empty()) << ui_.lastText();
  EXPECT_NE(readText(models() + "Cars/house.scr").find("DIRECTORY Models\\Cars\\\r\n"), std::string::npos);
  // No texture was painted, so no .tga or .tex is written or named.
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported house.3ds + .scr");  // no texture yet
}

TEST_F(ExportFlow, AFolderOfAnotherMachineIsNeverProposedNorAWindowsPathTakenAsAName) {
  openHouse();
  prefs_.writeScript = false;
  // Both a Windows path and a missing local folder make the dialog start beside the model, with a
  // note saying why.
  for (const std::string root : {"D:\\Serious Sam TSE\\", "/no/such/folder/"}) {
    prefs_.seriousSamRoot = root;
    // The empty path cancels the dialog; only its proposal is checked.
    ASSERT_FALSE(exportTo(""));
    // Beside the model, and the requester says why.
    EXPECT_EQ(ui_.saveDialogs.back().folder, dir().string() + "/") << root;
    EXPECT_EQ(ui_.saveDialogs.back().fileName, "house.3ds") << root;
    EXPECT_EQ(ui_.saveDialogs.back().note,
              "The Serious Sam folder is not set on this computer (Tools > Preferences...).");
  }
  // A name typed as a Windows path writes nothing.
  const size_t shown = ui_.shown.size();
  // A typed name containing backslashes is refused with one message. The loop below proves no file
  // with a backslash in its name was created.
  ASSERT_FALSE(exportTo(path("D:\\Serious Sam TSE\\house.3ds")));
  EXPECT_EQ(ui_.shown.size(), shown + 1);
  for (const std::string& name : filesIn(dir().string()))
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
  // With the folder here it is proposed again, without a note.
  prefs_.seriousSamRoot = root();
  // A root that exists is proposed again, with no note.
  ASSERT_FALSE(exportTo(""));
  EXPECT_EQ(ui_.saveDialogs.back().folder, root());
  EXPECT_EQ(ui_.saveDialogs.back().note, "");
}

TEST_F(ExportFlow, TexThatDoesNotFitTheLayoutIsReported) {
  // A 512 x 256 layout has a 2:1 ratio and a 512 x 512 texture 1:1, so the .tex is refused. The
  // .tga is still written and the script keeps TEXTURE_DIM 2.00 1.00.
  openHouse(512, 256);
  paint(512, 512);
  ASSERT_TRUE(exportTo(models() + "house.3ds"));
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text,
            "The .tex texture is not written:\n\n"
            "The texture (512 x 512 pixels) does not fit the size the model expects\n"
            "(2048 x 1024 mex = TEXTURE_DIM x 1024). Width and height must have the same\n"
            "ratio as the texture size of the layout.");
  EXPECT_EQ(ui_.shown[0].icon, Icon::warning);
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported house.3ds + .scr + .tga");
  EXPECT_FALSE(fs::exists(models() + "house.tex"));
  EXPECT_NE(readText(models() + "house.scr").find("TEXTURE_DIM 2.00 1.00\r\n"), std::string::npos);
}

// The game's importer divides by a triangle's area: triangles with corners at one position
// stay in the project but not in the file, and the note says how many were left out.
TEST_F(ExportFlow, TrianglesWithoutAreaAreLeftOutOfTheFileOnly) {
  GenMesh mesh = genTwoObjects();
  // Three faces with repeated corners: two corners alike, two corners alike, and all three alike.
  // The model's 20 triangles become 23.
  mesh.faces.push_back({{0, 0, 1}, 0, 0});
  mesh.faces.push_back({{2, 3, 3}, 1, 1});
  mesh.faces.push_back({{4, 4, 4}, 0, 0});
  openHouse(512, 512, mesh);
  const Model& work = session_.document.workModel;
  ASSERT_EQ(work.triangleCount(), 23);
  ASSERT_TRUE(exportTo(models() + "house.3ds"));
  // Left out of the file only: the work model still has all 23 triangles afterwards.
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported house.3ds + .scr; 3 zero-area triangles left out");
  EXPECT_EQ(work.triangleCount(), 23);

  // The file holds the other 20 in order, with their corners' positions and UVs, on their
  // Surfaces.
  auto atOnePosition = [&](const Vertex& a, const Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  };
  std::vector<Triangle> withArea;
  for (const Triangle& t : work.triangles) {
    const Vertex &a = work.vertices[t.cornerA], &b = work.vertices[t.cornerB],
                 &c = work.vertices[t.cornerC];
    // A triangle counts as having area here when no two of its corners share a position, matching
    // the faces added above.
    if (!atOnePosition(a, b) && !atOnePosition(b, c) && !atOnePosition(c, a)) withArea.push_back(t);
  }
  ASSERT_EQ(withArea.size(), 20u);
  Model back;
  ASSERT_TRUE(read3ds(models() + "house.3ds", back).ok);
  ASSERT_EQ(back.triangleCount(), 20);
  EXPECT_EQ(back.materialNames, work.materialNames);
  for (int t = 0; t < 20; ++t) {
    const Triangle& ours = withArea[t];
    const Triangle& theirs = back.triangles[t];
    EXPECT_EQ(theirs.material, ours.material);
    EXPECT_EQ(back.vertices[theirs.cornerA], work.vertices[ours.cornerA]);
    EXPECT_EQ(back.vertices[theirs.cornerB], work.vertices[ours.cornerB]);
    EXPECT_EQ(back.vertices[theirs.cornerC], work.vertices[ours.cornerC]);
  }
  // Each of the three is a piece of its own, with one vertex per position it uses (2, 2 and
  // 1); those are left out with it.
  EXPECT_EQ(back.vertexCount(), work.vertexCount() - 5);
}

TEST_F(ExportFlow, OneTriangleWithoutAreaIsNamedInTheSingular) {
  GenMesh mesh = genTwoObjects();
  mesh.faces.push_back({{4, 4, 4}, 0, 0});
  openHouse(512, 512, mesh);
  ASSERT_TRUE(exportTo(models() + "house.3ds"));
  // A count of one gives "triangle" without the plural "s".
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported house.3ds + .scr; 1 zero-area triangle left out");
}

TEST_F(ExportFlow, PiecesThatDoNotFitAreReportedAndTheExportRepeatsIt) {
  const std::string warning =
      "WARNING: the pieces do not fit this texture: use a larger texture or a smaller margin";
  // A unit cube's six faces on 32 x 32: margins of 8 leave 2 pixels per unit, of 10 none (the
  // report then says where they fit; the export's note only warns).
  const struct {
    int margin;
    std::string scale, note;
  } cases[] = {
      {8, "Scale: 2.0 pixels per unit\nTexture used: ", "Exported cube8.3ds + .scr"},
      {10,
       "Scale: 0.0 pixels per unit\n" + warning +
           "; they fit at 64 \u00d7 64 with margin 10, or at 32 \u00d7 32 with margin 8\nTexture used: ",
       "Exported cube10.3ds + .scr; " + warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.margin);
    // The margin is set before the model is opened so the layout, and its report, use it.
    session_.document.settings.margin = c.margin;
    // Cleared so opening the cube again does not ask whether to keep unsaved changes.
    session_.document.projectChanged = false;
    // With margin 8 the six faces fit at 2 pixels per unit. With margin 10 the scale drops to 0
    // and the report names sizes and margins that would fit.
    openHouse(32, 32, genCube());
    EXPECT_NE(session_.document.reportText.find(c.scale), std::string::npos)
        << session_.document.reportText;
    ASSERT_TRUE(exportTo(models() + "cube" + std::to_string(c.margin) + ".3ds"));
    // The export's note carries only the warning, not the report's suggestions.
    EXPECT_EQ(ui_.statusText[kStatusNote], c.note);
  }
  // The project keeps its report, and with it the warning of its export.
  ui_.savePaths.push_back(path("cube.qmap"));
  ASSERT_TRUE(controller_->save());
  ASSERT_TRUE(controller_->openFile(path("cube.qmap")));
  ui_.statusText[kStatusNote].clear();
  ASSERT_TRUE(exportTo(models() + "cube10.3ds"));
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported cube10.3ds + .scr; " + warning);
}

// ---- Texture menu ---------------------------------------------------------------------------

TEST_F(ExportFlow, ExportTextureByExtensionOrChosenFilter) {
  openHouse();
  // With no texture yet, the command shows an information box and does nothing.
  EXPECT_FALSE(controller_->exportTexture());
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].title, "Export texture");
  EXPECT_EQ(ui_.shown[0].text, "There is no texture yet.");
  EXPECT_EQ(ui_.shown[0].icon, Icon::information);

  paint();
  // Marks the texture saved; each export below must leave it unmodified and point it at the
  // written file.
  session_.document.texture.markSaved();
  const struct {
    std::string chosen;
    int filter;
    std::string written;
    std::vector<uint8_t> signature;
  } cases[] = {
      {path("t"), 1, path("t.tga"), {0, 0, 2}},
      {path("t.jpg"), 0, path("t.jpg.png"), {0x89, 'P', 'N', 'G'}},
      {path("u"), 2, path("u.bmp"), {'B', 'M'}},
      {path("v.TGA"), 0, path("v.TGA"), {0, 0, 2}},
      {path("w.bmp"), 1, path("w.bmp"), {'B', 'M'}},
  };
  // Filter indexes follow the filter string checked below: 0 PNG, 1 TGA, 2 BMP. A recognised
  // extension in any case wins over the filter ("w.bmp" under filter 1 stays BMP). An unknown one
  // gets the filter's extension added ("t.jpg" becomes t.jpg.png).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    ui_.savePaths.push_back(c.chosen);
    ui_.saveFilters.push_back(c.filter);
    ASSERT_TRUE(controller_->exportTexture());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(c.written, bytes));
    // Leading bytes of each format: TGA's first three header bytes, BMP's "BM" and PNG's 0x89
    // "PNG".
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.signature.size()), c.signature);
    const std::optional<Image> back = loadImage(c.written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 512);
    // Only the colour bytes are compared; the alpha written to the file may differ from the
    // texture's.
    EXPECT_EQ(back->at(100, 100) & 0xFFFFFF,
              session_.document.texture.pixels()[100 * 512 + 100]);
    EXPECT_EQ(session_.document.texture.file(), c.written);
    EXPECT_FALSE(session_.document.texture.modified());
  }
  const FileDialog& last = ui_.saveDialogs.back();
  EXPECT_EQ(last.title, "Export texture");
  EXPECT_EQ(last.filter, "PNG image (*.png)|*.png|Targa (*.tga)|*.tga|Bitmap (*.bmp)|*.bmp");
  // The dialog starts at the texture's current file, which is the previous case's v.TGA.
  EXPECT_EQ(last.folder, dir().string() + "/");  // starts at the texture's file
  EXPECT_EQ(last.fileName, "v.TGA");

  // An existing file is overwritten only after Yes; a failed write is reported.
  ui_.shown.clear();
  writeText(path("t.tga"), "keep");
  ui_.savePaths.push_back(path("t.tga"));
  ui_.answers.push_back(Answer::no);
  EXPECT_FALSE(controller_->exportTexture());
  EXPECT_EQ(readText(path("t.tga")), "keep");
  ASSERT_EQ(ui_.shown.size(), 1u);
  // The overwrite question and the write error carry a different title from the export's own
  // dialog.
  EXPECT_EQ(ui_.shown[0].title, "3D preview");
  EXPECT_EQ(ui_.shown[0].text, "t.tga already exists. Overwrite it?");
  EXPECT_EQ(ui_.shown[0].icon, Icon::warning);
  ui_.savePaths.push_back(path("none/t.png"));
  EXPECT_FALSE(controller_->exportTexture());
  EXPECT_EQ(ui_.shown.back().title, "3D preview");
  EXPECT_EQ(ui_.shown.back().text, "Could not save " + path("none/t.png"));
  EXPECT_EQ(ui_.shown.back().icon, Icon::error);
  // Neither the declined nor the failed export moves the texture off the last file written.
  EXPECT_EQ(session_.document.texture.file(), path("w.bmp"));
}

TEST_F(ExportFlow, ImportTextureScalesOnRequestAndIsOneUndoStep) {
  openHouse();
  // 256 x 256 with a transparent half: imported pixels keep their colour, opaque.
  Image picture(256, 256);
  // The left half, x below 128, has alpha 0 and the right half alpha 255. Each pixel's colour
  // encodes its x and y.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) picture.at(x, y) = rgba(x, y, 7, x < 128 ? 0 : 255);
  const std::vector<uint8_t> png = encodePng(picture, true);
  ASSERT_TRUE(writeFileBytes(path("pic.png"), png));
  const std::string question =
      "pic.png is 256 x 256 pixels, the texture size of the project is 512 x 512.\n"
      "Scale it to the project size?";

  // No: the image's own size; no undo step, since there was no texture.
  const int64_t revision = session_.document.texture.revision();
  ui_.openPaths.push_back(path("pic.png"));
  ui_.answers.push_back(Answer::no);
  ASSERT_TRUE(controller_->importTexture());
  ASSERT_EQ(ui_.openDialogs.size(), 1u);
  EXPECT_EQ(ui_.openDialogs[0].title, "Import texture");
  EXPECT_EQ(ui_.openDialogs[0].filter,
            "Images (*.png;*.tga;*.bmp;*.jpg)|*.png;*.tga;*.bmp;*.jpg;*.jpeg|All files (*.*)|*.*");
  EXPECT_EQ(ui_.openDialogs[0].folder, dir().string() + "/");
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].title, "Import texture");
  EXPECT_EQ(ui_.shown[0].text, question);
  EXPECT_EQ(ui_.shown[0].icon, Icon::information);
  EXPECT_EQ(ui_.shown[0].buttons, Buttons::yesNo);
  const Texture& t = session_.document.texture;
  EXPECT_EQ(t.width(), 256);
  EXPECT_EQ(t.height(), 256);
  // Both halves come in with alpha 0, whatever the picture's alpha was.
  EXPECT_EQ(t.pixels()[10 * 256 + 3], rgba(3, 10, 7, 0));     // was transparent
  EXPECT_EQ(t.pixels()[10 * 256 + 200], rgba(200, 10, 7, 0));
  EXPECT_EQ(t.file(), path("pic.png"));
  EXPECT_TRUE(t.modified());
  EXPECT_EQ(t.revision(), revision + 1);
  EXPECT_EQ(session_.document.view.viewMode, ViewMode::texture);
  // There was no texture before this import, so there is nothing to undo.
  EXPECT_TRUE(t.undoSteps().empty());

  // Yes: scaled to the layout, and undo brings the 256 x 256 texture back.
  const std::vector<uint32_t> before = t.pixels();
  ui_.openPaths.push_back(path("pic.png"));
  ui_.answers.push_back(Answer::yes);
  ASSERT_TRUE(controller_->importTexture());
  EXPECT_EQ(ui_.openDialogs[1].folder, dir().string() + "/");
  EXPECT_EQ(ui_.openDialogs[1].fileName, "pic.png");
  EXPECT_EQ(t.width(), 512);
  EXPECT_EQ(t.height(), 512);
  EXPECT_EQ(t.revision(), revision + 2);
  // The expected result is the bilinear scale with alpha cleared, matching how imported pixels are
  // stored.
  Image scaled = scaleBilinear(picture, 512, 512);
  for (uint32_t& p : scaled.pixels) p &= 0xFFFFFF;
  EXPECT_EQ(t.pixels(), scaled.pixels);
  // One undo brings back the whole 256 x 256 texture, size included.
  session_.document.texture.undo();
  EXPECT_EQ(t.width(), 256);
  EXPECT_EQ(t.pixels(), before);

  // A picture of the layout's size asks nothing; one that cannot be decoded changes nothing.
  ASSERT_TRUE(writeFileBytes(path("exact.png"), encodePng(Image(512, 512, rgba(1, 2, 3)), false)));
  ui_.shown.clear();
  ui_.openPaths.push_back(path("exact.png"));
  // A picture already at the layout's 512 x 512 is taken without asking.
  ASSERT_TRUE(controller_->importTexture());
  EXPECT_TRUE(ui_.shown.empty());
  EXPECT_EQ(t.pixels()[0], rgba(1, 2, 3, 0));
  // Undo names the texture as it was named before the import (the title too); redo again.
  session_.document.texture.undo();
  EXPECT_EQ(t.file(), path("pic.png"));
  EXPECT_EQ(t.title(), "3D preview - texture 256x256 (pic.png) *");
  session_.document.texture.redo();
  EXPECT_EQ(t.title(), "3D preview - texture 512x512 (exact.png) *");
  writeText(path("bad.png"), "not a picture");
  const std::vector<uint32_t> kept = t.pixels();
  ui_.openPaths.push_back(path("bad.png"));
  // An undecodable file shows an error box and keeps the pixels and the file name.
  EXPECT_FALSE(controller_->importTexture());
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].title, "Import texture");
  EXPECT_EQ(ui_.shown[0].text, "Could not load " + path("bad.png") + ": not a PNG, JPEG, TGA or BMP image");
  EXPECT_EQ(ui_.shown[0].icon, Icon::error);
  EXPECT_EQ(t.pixels(), kept);
  EXPECT_EQ(t.file(), path("exact.png"));
  // No path is queued, so the dialog cancels and the command returns false.
  EXPECT_FALSE(controller_->importTexture());  // cancelled
}

TEST_F(ExportFlow, ExportUvOverlay) {
  openHouse(256, 128);
  // With no texture file, the dialog starts in the model's folder.
  session_.document.texture.setFile("");
  ui_.savePaths.push_back(path("sub/overlay"));
  // The folder is created before the export runs; only the chosen path was queued before it.
  fs::create_directories(dir() / "sub");
  ASSERT_TRUE(controller_->exportUvOverlay());
  const FileDialog& d = ui_.saveDialogs[0];
  EXPECT_EQ(d.title, "Export UV layout as a transparent overlay");
  EXPECT_EQ(d.folder, dir().string() + "/");  // the model's folder
  EXPECT_EQ(d.fileName, "house_uv_overlay.png");
  EXPECT_EQ(d.filter, "PNG image (*.png)|*.png");
  EXPECT_EQ(ui_.statusText[kStatusNote], "Exported overlay.png");
  const std::optional<Image> overlay = loadImage(path("sub/overlay.png"));
  ASSERT_TRUE(overlay);
  EXPECT_EQ(*overlay, uvOverlayImage(session_.document.workModel, 256, 128));
  // Outside the UV lines the overlay is transparent white.
  EXPECT_EQ(overlay->at(0, 0), rgba(255, 255, 255, 0));

  // The folder of the texture's file comes first; a failed write is an error box.
  session_.document.texture.setFile(path("sub/tex.png"));
  ui_.savePaths.push_back(path("none/x.png"));
  EXPECT_FALSE(controller_->exportUvOverlay());
  EXPECT_EQ(ui_.saveDialogs[1].folder, path("sub") + "/");
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].title, "Quillmap");
  EXPECT_EQ(ui_.shown[0].text, "Could not save " + path("none/x.png"));
  EXPECT_EQ(ui_.shown[0].icon, Icon::error);

  // A write that stops halfway (here at a file size limit of 64 bytes) leaves no cut-off
  // picture behind.
  rlimit limit{};
  // The current limits are kept so they can be restored right after the export.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Soft limit of 64 bytes; the hard limit stays as it was, so the soft limit can be raised again.
  const rlimit small{64, limit.rlim_max};
  // Without ignoring SIGXFSZ, exceeding the limit would kill the test process instead of making
  // the write fail.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of the signal
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ui_.savePaths.push_back(path("sub/cut.png"));
  // The result is kept and the limit lifted before any check. A failing ASSERT would return early
  // and leave every later write in the process capped.
  const bool written = controller_->exportUvOverlay();
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(ui_.shown.back().text, "Could not save " + path("sub/cut.png"));
  // The partly written file is removed, not left behind cut off.
  EXPECT_FALSE(fs::exists(path("sub/cut.png")));
}

}  // namespace

// The plan alone: which files go beside the .3ds and which existing ones the question names,
// decided without touching a file.
TEST(ExportPlan, NamesTheFilesAndAsksOnlyAboutThoseThatExistElsewhere) {
  // Every optional file is chosen. The next two predicates say that no file, or every file,
  // already exists.
  const ExportChoice all{.script = true, .tga = true, .tex = true, .uvPicture = true};
  const auto none = [](const std::string&) { return false; };
  const auto every = [](const std::string&) { return true; };

  // No previous export and nothing existing. Side files take the model's base name, case kept,
  // with lower-case extensions.
  const ExportPlan plan = exportPlan("/ss/Models/House.3DS", "", all, true, none);
  EXPECT_EQ(plan.folder, "/ss/Models/");
  EXPECT_EQ(plan.fileName, "House.3DS");
  EXPECT_EQ(plan.scriptPath, "/ss/Models/House.scr");
  EXPECT_EQ(plan.tgaPath, "/ss/Models/House.tga");
  EXPECT_EQ(plan.texPath, "/ss/Models/House.tex");
  EXPECT_EQ(plan.uvPicturePath, "/ss/Models/House_uv.png");
  EXPECT_FALSE(plan.samePlace);
  EXPECT_TRUE(plan.overwrite.empty());

  // Without a Texture no texture file is planned, whatever the choices.
  const ExportPlan bare = exportPlan("/m/a.3ds", "", all, false, every);
  EXPECT_TRUE(bare.tgaPath.empty());
  EXPECT_TRUE(bare.texPath.empty());
  // In the list the note follows one space; in the lines it follows two. Every line ends in "\n".
  EXPECT_EQ(bare.overwrite, (std::vector<std::string>{"a.3ds", "a.scr (may contain animations!)"}));
  EXPECT_EQ(bare.overwriteLines, "a.3ds\na.scr  (may contain animations!)\n");

  // Every existing file that is written is named, except the UV picture; files not chosen are
  // neither written nor named.
  const ExportPlan some = exportPlan("/m/a.3ds", "", {.tga = true, .uvPicture = true}, true, every);
  EXPECT_TRUE(some.scriptPath.empty());
  EXPECT_EQ(some.overwrite, (std::vector<std::string>{"a.3ds", "a.tga"}));

  // The last export's place, in any case, is written over without asking.
  const ExportPlan again = exportPlan("/m/a.3ds", "/M/A.3DS", all, true, every);
  EXPECT_TRUE(again.samePlace);
  EXPECT_TRUE(again.overwrite.empty());
  EXPECT_TRUE(again.overwriteLines.empty());
}
