#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/thumbnail.h"
#include "base/file_io.h"
#include "image/image.h"
#include "tests/temp_folder.h"
#include "tools/meshgen/meshgen.h"

namespace {

class Thumbnail : public ::testing::Test, protected TempFolder {
 protected:
  Thumbnail() : TempFolder("quillmap_thumbnail") {}

  std::string cube() {
    EXPECT_TRUE(genWriteFile(genCube(), path("cube.obj")));
    return path("cube.obj");
  }
  // The cube as a project painted all over with rgba(200, 100, 50).
  std::string paintedCube() {
    const std::string picture = path("paint.png");
    EXPECT_TRUE(writeFileBytes(picture, encodePng(Image(64, 64, rgba(200, 100, 50)), false)));
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine({"--batch", cube(), "--texture", picture, "--save", path("cube.qmap")},
                             out, err),
              0)
        << err.str();
    return path("cube.qmap");
  }
  // The program's exit status for `args`.
  static int status(const std::string& args) {
    const int raw = std::system((std::string(QM_QUILLMAP_EXE) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

uint8_t alpha(uint32_t p) { return static_cast<uint8_t>(p >> 24); }

// The model fills the middle and leaves the corners transparent; a painted project shows its
// texture, a model its Surface colours.
TEST_F(Thumbnail, ShowsTheModelFramedOnATransparentGround) {
  std::string why;
  const std::optional<Image> model = thumbnailOf(cube(), 64, why);
  const std::optional<Image> project = thumbnailOf(paintedCube(), 64, why);
  ASSERT_TRUE(model && project) << why;
  for (const Image& picture : {*model, *project}) {
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 64);
    EXPECT_EQ(alpha(picture.at(0, 0)), 0);
    EXPECT_EQ(alpha(picture.at(63, 63)), 0);
    EXPECT_EQ(alpha(picture.at(32, 32)), 255);
  }
  // The texture's orange, shaded: red over green over blue.
  const uint32_t painted = project->at(32, 32);
  EXPECT_GT(painted & 0xFF, painted >> 8 & 0xFF);
  EXPECT_GT(painted >> 8 & 0xFF, painted >> 16 & 0xFF);
  EXPECT_NE(model->at(32, 32), painted);
}

// Every triangle shows: a square of two triangles is opaque wherever either triangle alone
// shows, and transparent where neither does. Each triangle spans the square's bounding box, so
// the three models are framed alike.
TEST_F(Thumbnail, ShowsEveryTriangleOfTheModel) {
  const std::string corners = "v -1 -1 -0.5\nv 1 -1 0.5\nv 1 1 0.5\nv -1 1 -0.5\n";
  writeText(path("square.obj"), corners + "f 1 2 3\nf 1 3 4\n");
  writeText(path("first.obj"), corners + "f 1 2 3\n");
  writeText(path("second.obj"), corners + "f 1 3 4\n");
  std::string why;
  const std::optional<Image> square = thumbnailOf(path("square.obj"), 64, why);
  const std::optional<Image> first = thumbnailOf(path("first.obj"), 64, why);
  const std::optional<Image> second = thumbnailOf(path("second.obj"), 64, why);
  ASSERT_TRUE(square && first && second) << why;
  int firstOpaque = 0, secondOpaque = 0, wrong = 0;
  std::string firstWrong;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int a = alpha(square->at(x, y)), a1 = alpha(first->at(x, y)),
                a2 = alpha(second->at(x, y));
      firstOpaque += a1 == 255;
      secondOpaque += a2 == 255;
      // An edge pixel is at least as covered as by either triangle alone.
      const bool right = a1 == 255 || a2 == 255 ? a == 255
                         : a1 == 0 && a2 == 0   ? a == 0
                                                : a >= std::max(a1, a2);
      if (!right && wrong++ == 0)
        firstWrong = std::to_string(x) + "," + std::to_string(y) + ": alpha " +
                     std::to_string(a) + ", alone " + std::to_string(a1) + " and " +
                     std::to_string(a2);
    }
  EXPECT_EQ(wrong, 0) << "the first at " << firstWrong;
  // The square is convex: along each row its alpha rises to its top and falls from there, with
  // no dip where the triangles meet.
  for (int y = 0; y < 64; ++y) {
    bool falling = false;
    for (int x = 1; x < 64; ++x) {
      const int before = alpha(square->at(x - 1, y)), here = alpha(square->at(x, y));
      if (here > before) {
        ASSERT_FALSE(falling) << "a dip before " << x << "," << y;
      }
      falling = falling || here < before;
    }
  }
  // Each triangle takes a good part of the picture.
  EXPECT_GT(firstOpaque, 64 * 64 / 10);
  EXPECT_GT(secondOpaque, 64 * 64 / 10);
}

// The box around the covered pixels of a picture: left, top, right, bottom (inclusive).
struct Covered {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
template <typename IsModel>
Covered coveredBox(const Image& picture, IsModel isModel) {
  Covered box;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (isModel(picture, x, y))
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
  return box;
}

// A file manager shows a model as the window shows it opened, after "Reset view": an .obj of
// a tall box (Y up) stands; the .3ds exported from it, whose positions are Y-up while a .3ds is
// opened as Z-up, lies on its back in the window and so in the thumbnail.
TEST_F(Thumbnail, ShowsTheModelUpAsTheWindowOpensIt) {
  writeText(path("tall.obj"),
            "v 0 0 0\nv 1 0 0\nv 1 3 0\nv 0 3 0\nv 0 0 1\nv 1 0 1\nv 1 3 1\nv 0 3 1\n"
            "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n");
  std::filesystem::create_directories(dir() / "game" / "Bin");
  writeText(path("game/Bin/SeriousModeler.exe"), "");
  std::ostringstream out, err;
  ASSERT_EQ(runCommandLine({"--batch", path("tall.obj"), "--export", path("game/tall.3ds"),
                            "--root", path("game"), "--write", "none"},
                           out, err),
            0)
      << err.str();
  constexpr int kSide = 64;
  const std::string view = std::to_string(2 * kSide);
  for (const char* name : {"tall.obj", "tall.3ds"}) {
    SCOPED_TRACE(name);
    const std::string model = path(name == std::string("tall.obj") ? "tall.obj" : "game/tall.3ds");
    // The window's picture, rendered at the thumbnail's supersampled side.
    ASSERT_EQ(runCommandLine({"--batch", model, "--render", path("view.png"), "--view-size",
                              view + "x" + view, "--view-mode", "2", "--yes"},
                             out, err),
              0)
        << err.str();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(path("view.png"), bytes));
    const std::optional<Image> window = decodePng(bytes);
    std::string why;
    const std::optional<Image> thumbnail = thumbnailOf(model, kSide, why);
    ASSERT_TRUE(window && thumbnail) << why;
    // The background is a gradient of rows; the model leaves the left column free.
    const Covered shown = coveredBox(*window, [](const Image& p, int x, int y) {
      return (p.at(x, y) & 0xFFFFFF) != (p.at(0, y) & 0xFFFFFF);
    });
    const Covered drawn = coveredBox(
        *thumbnail, [](const Image& p, int x, int y) { return alpha(p.at(x, y)) != 0; });
    EXPECT_NEAR(drawn.left, shown.left / 2, 1);
    EXPECT_NEAR(drawn.right, shown.right / 2, 1);
    EXPECT_NEAR(drawn.top, shown.top / 2, 1);
    EXPECT_NEAR(drawn.bottom, shown.bottom / 2, 1);
    if (model.ends_with(".obj"))
      EXPECT_GT(drawn.height(), 2 * drawn.width());  // standing
    else
      EXPECT_LT(drawn.height(), drawn.width());  // lying
  }
}

TEST_F(Thumbnail, FilesThatAreNoModelGiveNoPicture) {
  writeText(path("noise.qmap"), std::string(3000, 'x'));
  writeText(path("empty.obj"), "");
  writeText(path("points.obj"), "v 0 0 0\nv 1 0 0\n");
  for (const char* name : {"noise.qmap", "empty.obj", "points.obj", "missing.3ds"}) {
    std::string why;
    EXPECT_FALSE(thumbnailOf(path(name), 64, why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
}

// The command as a file manager runs it: a picture only on success, and a status that says
// which.
TEST_F(Thumbnail, CommandWritesAPictureOnlyWhenItCan) {
  const std::string out = path("out.png");
  EXPECT_EQ(status("--thumbnail " + cube() + " " + out + " 128"), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFileBytes(out, bytes));
  const std::optional<Image> picture = decodePng(bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 128);
  std::filesystem::remove(out);
  writeText(path("noise.qmap"), std::string(3000, 'x'));
  EXPECT_EQ(status("--thumbnail " + path("noise.qmap") + " " + out + " 128"), 2);
  for (const char* size : {"0", "2000", "12x", ""})
    EXPECT_EQ(status("--thumbnail " + cube() + " " + out + " " + size), 1) << size;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The address space the process holds now, in bytes.
uint64_t addressSpaceNow() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A run that takes too long or needs too much memory ends with status 2, as one that cannot
// read its file does, never by a signal, and writes no picture.
TEST_F(Thumbnail, OutOfTimeOrMemoryEndsWithStatusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string model = path("ball.obj");
  ASSERT_TRUE(genWriteFile(genSphere(200, 100), model));
  const std::string out = path("out.png");
  const std::vector<std::string> args = {model, out, "1024"};
  // The child runs the test again in a folder of its own.
  EXPECT_EXIT(std::exit(runThumbnail(args, std::cerr, {std::chrono::milliseconds(1)})),
              ::testing::ExitedWithCode(2),
              "No thumbnail of /.*/ball.obj: it takes more than 0.001 s");
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EXIT(
      std::exit(runThumbnail(args, std::cerr, {kThumbnailTime, addressSpaceNow() + (16 << 20)})),
      ::testing::ExitedWithCode(2),
      "No thumbnail of /.*/ball.obj: more memory than a thumbnail may take");
#endif
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Every word the help, the manual page and the completion offer is one the option accepts:
// the run gets past the options and fails only on the missing file.
TEST(CommandLine, EveryOfferedWordIsAccepted) {
  for (const OptionHelp& o : batchOptionHelp()) {
    if (o.value != OptionValue::words && o.value != OptionValue::wordList) continue;
    std::vector<std::string> values = o.words;
    if (o.value == OptionValue::wordList) {
      std::string all;
      for (const std::string& word : o.words) all += (all.empty() ? "" : ",") + word;
      values.push_back(all);
      values.push_back(o.aloneWord);
    }
    for (const std::string& word : values) {
      SCOPED_TRACE(o.option + " " + word);
      std::ostringstream out, err;
      EXPECT_EQ(runCommandLine({"--batch", "/nonexistent/model.obj", "--paint", "brush 1,1",
                                "--render", "view.png", "--export", "model.3ds", "--lock",
                                o.option, word},
                               out, err),
                2);
      EXPECT_NE(err.str().find("File not found"), std::string::npos) << err.str();
    }
  }
}

// The manual page and the completion name every option of --help.
TEST(CommandLine, ManualPageAndCompletionNameEveryOption) {
  const std::string page = manPage("1.00"), completion = bashCompletion();
  std::vector<OptionHelp> options = commandHelp();
  for (const OptionHelp& o : batchOptionHelp()) options.push_back(o);
  for (const OptionHelp& o : options) {
    std::string escaped;
    for (const char c : o.option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find("\\fB" + escaped + "\\fR"), std::string::npos) << o.option;
    EXPECT_NE(completion.find(" " + o.option), std::string::npos) << o.option;
    EXPECT_NE(usageText().find(o.option + (o.metavar.empty() ? "" : " " + o.metavar)),
              std::string::npos)
        << o.option;
  }
}

// The first line of --help is the window's; the manual page describes --help, not itself,
// and names the guide where the window writes it.
TEST(CommandLine, HelpAndManualPageTexts) {
  const std::string usage = usageText();
  EXPECT_TRUE(usage.starts_with("Usage: quillmap [FILE]  ")) << usage;
  EXPECT_NE(usage.find("\n       quillmap --batch FILE [options]"), std::string::npos);
  const std::string page = manPage("1.00");
  EXPECT_EQ(page.find("this text"), std::string::npos);
  EXPECT_NE(page.find(".I /tmp/Quillmap_Help.html\n"), std::string::npos);
}

// What the completion offers for the last word of "quillmap `line`", loaded as bash-completion
// loads a completion; sorted, each followed by a space. "?" when bash cannot run it.
std::string completed(const std::string& line) {
  TempFolder folder("quillmap_completion");
  const std::string script = folder.path("quillmap.bash"), out = folder.path("out.txt");
  writeText(script, bashCompletion());
  writeText(folder.path("run.sh"),
            "source /usr/share/bash-completion/bash_completion\n"
            "source \"$1\"\n"
            "COMP_LINE=\"quillmap $2\"\n"
            "COMP_POINT=${#COMP_LINE}\n"
            "read -ra COMP_WORDS <<<\"$COMP_LINE\"\n"
            "[[ $COMP_LINE == *\" \" ]] && COMP_WORDS+=(\"\")\n"
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
            "_quillmap quillmap \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\" 2>/dev/null\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | tr '\\n' ' '\n");
  const std::string command =
      "bash " + folder.path("run.sh") + " " + script + " '" + line + "' >" + out;
  return std::system(command.c_str()) == 0 ? readText(out) : "?";
}

// The words of a comma-separated list are offered after each comma, those not yet given.
TEST(CommandLine, CompletionOffersTheWordsOfAList) {
  if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion"))
    GTEST_SKIP() << "bash-completion is not installed";
  const std::pair<const char*, const char*> cases[] = {
      {"--batch m.obj --write ", "none scr tex tga uv "},
      {"--batch m.obj --write t", "tex tga "},
      {"--batch m.obj --write scr,", "scr,tex scr,tga scr,uv "},
      {"--batch m.obj --write scr,uv,t", "scr,uv,tex scr,uv,tga "},
      {"--batch m.obj --write none,", " "},
      {"--batch m.obj --mapping ", "exact keep smooth "},
  };
  for (const auto& [line, offered] : cases) EXPECT_EQ(completed(line), offered) << line;
}

}  // namespace
