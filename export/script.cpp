/*
 * Builds the Serious Modeler script and the place of the export inside the Serious Sam folder.
 * placeInSeriousSam turns both paths to backslashes and checks them against the root. Its
 * directory and name are what scriptText writes into the DIRECTORY lines and the indented model
 * lines. textureMetres gives the TEXTURE_DIM pair for the script, and expectedMex turns the same
 * metres into the mex size that the .tex writer must match.
 */
#include "export/script.h"

#include "base/file_io.h"
#include "base/number_text.h"

std::string formatMetres(double value) {
  std::string text = fixedText(value, 5);
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  while (text.back() == '0' && text.size() - dot - 1 > 2) text.pop_back();
  return text;
}

TextureMetres textureMetres(int w, int h) {
  TextureMetres m;
  // Only the shorter side shrinks and a square keeps 2 x 2: for 512 x 256 the height becomes 2.0 *
  // 256 / 512 = 1.0 and the width stays 2.
  if (w < h) m.width = 2.0 * w / h;
  if (h < w) m.height = 2.0 * h / w;
  return m;
}

MexSize expectedMex(int w, int h) {
  const TextureMetres m = textureMetres(w, h);
  // Adding 0.5 before truncating rounds to the nearest whole number, so 2 x 1 metres gives 2048 x
  // 1024 mex.
  return {static_cast<int64_t>(m.width * 1024 + 0.5), static_cast<int64_t>(m.height * 1024 + 0.5)};
}

namespace {

std::string withBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

constexpr size_t kMaxScriptLine = 127;

}  // namespace

ScriptPlace placeInSeriousSam(const std::string& chosenPath, const std::string& root) {
  ScriptPlace place;
  const std::string path = withBackslashes(chosenPath);
  std::string r = withBackslashes(root);
  // The trailing backslash keeps a root of C:\Sam from matching a path under C:\SamX.
  if (!r.empty() && r.back() != '\\') r += '\\';
  // An empty root always fails, and the prefix is compared ignoring letter case.
  if (r.empty() || path.size() < r.size() ||
      !sameTextIgnoringCase(path.substr(0, r.size()), r)) {
    place.message = "The file is not inside the Serious Sam folder (" + root +
                    ").\nSerious Modeler can only use files inside that folder.\n\n"
                    "If this is not your Serious Sam folder, change it in Tools > Preferences.";
    return place;
  }
  // The relative part keeps the letter case of the chosen path, not of the root.
  const std::string relative = path.substr(r.size());
  if (relative.find(' ') != std::string::npos) {
    place.message = "The folder or file name contains a space:\n" + relative +
                    "\nSerious Modeler cannot read names with spaces in a script.";
    return place;
  }
  // The part after the last backslash is the file name, so a path with no backslash lies directly
  // in the root.
  const size_t slash = relative.find_last_of('\\');
  if (slash == std::string::npos) {
    place.message = "Put the model in a subfolder of the Serious Sam folder (" + root +
                    "),\nfor example " + root +
                    "MyModels\\\n\nIf this is not your Serious Sam folder, change it in "
                    "Tools > Preferences.";
    return place;
  }
  place.directory = relative.substr(0, slash + 1);
  place.name = relative.substr(slash + 1);
  // "DIRECTORY " takes 10 characters and the name line is indented by 4 spaces, so the directory
  // may have at most 117 characters and the name at most 123.
  if (std::string("DIRECTORY ").size() + place.directory.size() > kMaxScriptLine ||
      4 + place.name.size() > kMaxScriptLine) {
    place.message = "The path is too long for Serious Modeler (maximum 127 characters per line).";
    // Cleared so that a refused place carries no partial path.
    place.directory.clear();
    place.name.clear();
    return place;
  }
  place.ok = true;
  return place;
}

std::string scriptText(const std::string& directory, const std::string& name, int w, int h) {
  const TextureMetres m = textureMetres(w, h);
  const std::string lines[] = {
      ";******* Creation settings",
      "TEXTURE_DIM " + formatMetres(m.width) + " " + formatMetres(m.height),
      "SIZE 1.0",
      "MAX_SHADOW 0",
      "HI_QUALITY YES",
      "FLAT NO",
      "HALF_FLAT NO",
      "STRETCH_DETAIL NO",
      "",
      ";******* Mip models",
      "DIRECTORY " + directory,
      "MIP_MODELS 1",
      "    " + name,
      "",
      "ANIM_START",
      ";******* Start of animation block",
      "",
      "DIRECTORY " + directory,
      "ANIMATION Default",
      "SPEED 0.1",
      "    " + name,
      "",
      ";******* End of animation block",
      "ANIM_END",
      "",
      "END",
  };
  std::string text;
  // Every line ends in CR LF, the last one included.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
