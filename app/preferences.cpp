/*
 * Keeps the program's preferences in a small "key = value" text file whose first line is a UTF-8
 * byte-order mark. Each read parses the whole file afresh, and each write reads it, replaces or
 * appends one line, writes the result under ".tmp" and renames it over the file. loadPreferences
 * reads every key with its default, addRecent and applyPreferencesChoice change the Preferences in
 * memory and write their keys back, and findSeriousSamFolder walks up from the executable's folder
 * for the default game folder.
 */
#include "app/preferences.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/file_io.h"
#include "base/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

std::string trimSpacesAndTabs(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t");
  // A line of only spaces and tabs gives "".
  if (begin == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t");
  return s.substr(begin, end - begin + 1);
}

// The file's lines after the byte-order mark line, without line ends.
std::vector<std::string> readLines(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<std::string> lines;
  if (path.empty() || !readFileBytes(path, bytes)) return lines;
  std::string text(bytes.begin(), bytes.end());
  // writeText always puts the mark on a line of its own, so after removing it the first line read
  // is empty.
  if (text.starts_with(kByteOrderMark)) text.erase(0, 3);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines ending in "\r\n" lose the "\r", so a file edited on Windows reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final newline ends the loop without an empty last line: "a\n" gives {"a"}.
    start = end + 1;
  }
  return lines;
}

// The key of a "key = value" line, or "" for other lines.
std::string keyOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? "" : trimSpacesAndTabs(line.substr(0, eq));
}

}  // namespace

std::string PreferencesFile::readText(const std::string& key, const std::string& fallback) const {
  // The first line with the key wins, and the value is everything after its first '=': "Dir = a=b"
  // reads "a=b".
  for (const std::string& line : readLines(path_))
    if (keyOf(line) == key) return trimSpacesAndTabs(line.substr(line.find('=') + 1));
  return fallback;
}

int64_t PreferencesFile::readInt(const std::string& key, int64_t fallback) const {
  const std::string text = readText(key, "");
  if (text.empty()) return fallback;
  return leadingInt(text);
}

std::string PreferencesFile::readFolder(const std::string& key) const {
  const std::string folder = readText(key, "");
  std::error_code ec;
  // A stored folder that no longer exists reads as "", as does one that cannot be checked.
  return !folder.empty() && fs::is_directory(folder, ec) ? folder : "";
}

void PreferencesFile::writeText(const std::string& key, const std::string& value) {
  if (path_.empty() || readOnly_) return;
  std::vector<std::string> lines = readLines(path_);
  const std::string line = key + " = " + value;
  bool replaced = false;
  for (std::string& existing : lines)
    if (!replaced && keyOf(existing) == key) {
      existing = line;
      replaced = true;
    }
  if (!replaced) lines.push_back(line);
  std::string text = std::string(kByteOrderMark) + "\n";
  for (const std::string& l : lines)
    if (!l.empty()) text += l + "\n";
  // Written beside the file and renamed over it, so a crash never leaves half a file.
  const std::string temporary = path_ + ".tmp";
  if (writeFileBytes(temporary, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
    std::rename(temporary.c_str(), path_.c_str());
  else
    std::remove(temporary.c_str());
}

void PreferencesFile::writeInt(const std::string& key, int64_t value) {
  writeText(key, std::to_string(value));
}

std::string preferencesFolder(const std::string& home) {
  if (home.empty()) return "";
  std::string folder = home;
  // A home of "/home/u" gives "/home/u/.Quillmap/".
  if (folder.back() != '/') folder += '/';
  folder += ".Quillmap/";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec) ? folder : "";
}

std::string preferencesPath(const std::string& folder) {
  return folder.empty() ? "" : folder + "Quillmap.prefs";
}

Preferences loadPreferences(const PreferencesFile& file, const std::string& executablePath) {
  Preferences p;
  std::string found = findSeriousSamFolder(executablePath);
  // Without the key, the folder found above the executable is the default, and failing that a
  // fixed Windows path, which shownSeriousSamFolder reports as not set where it is no folder.
  p.seriousSamRoot = file.readText("SeriousSamRoot", found.empty() ? "D:\\Serious Sam TSE\\" : found);
  p.writeScript = file.readInt("WriteScript", 1) != 0;
  p.writeTexture = file.readInt("WriteTexture", 1) != 0;
  p.writePNG = file.readInt("WritePNG", 0) != 0;
  p.writeTex = file.readInt("WriteTex", 1) != 0;
  // The stored value is clamped to 0..120 minutes.
  p.autosave = kAutosaveMinutes.clamp(file.readInt("Autosave", 5));
  p.lastDir = file.readFolder("LastDir");
  p.lastProjectDir = file.readFolder("LastProjectDir");
  // The keys are Recent0 to Recent7, most recent first.
  for (size_t i = 0; i < p.recentFiles.size(); ++i)
    p.recentFiles[i] = file.readText("Recent" + std::to_string(i), "");
  return p;
}

void addRecent(Preferences& prefs, PreferencesFile& file, const std::string& path) {
  auto& list = prefs.recentFiles;
  // Example: {a, B, c, ...} and "b": B matches at 1, later entries move up and the last is
  // cleared, giving {a, c, ..., ""}; the shift below then puts "b" first: {b, a, c, ...}. Without
  // a match the last entry falls off.
  for (size_t i = 0; i < list.size(); ++i)
    if (sameTextIgnoringCase(list[i], path)) {
      for (size_t j = i; j + 1 < list.size(); ++j) list[j] = list[j + 1];
      list.back().clear();
      break;
    }
  for (size_t j = list.size() - 1; j > 0; --j) list[j] = list[j - 1];
  list[0] = path;
  // All eight keys are written, empty ones too, each write rewriting the whole file.
  for (size_t i = 0; i < list.size(); ++i) file.writeText("Recent" + std::to_string(i), list[i]);
}

std::string findSeriousSamFolder(const std::string& startPath) {
  std::string d = folderOf(startPath);
  std::error_code ec;
  while (!d.empty()) {
    if (fs::exists(d + "Bin/SeriousModeler.exe", ec) || fs::exists(d + "Bin/SeriousSam.exe", ec))
      return d;
    // Dropping the trailing separator makes folderOf give the folder above; the loop ends when
    // that is not shorter, so it cannot repeat at the top.
    const std::string parent = folderOf(d.substr(0, d.size() - 1));
    if (parent == d || parent.size() >= d.size()) break;
    d = parent;
  }
  return "";
}

std::string shownSeriousSamFolder(const Preferences& prefs) {
  return isFolder(prefs.seriousSamRoot) ? prefs.seriousSamRoot : "";
}

void applyPreferencesChoice(Preferences& prefs, PreferencesFile& file,
                            const PreferencesChoice& choice) {
  // Nothing typed where "not set" was shown keeps the stored folder and its key untouched.
  const bool leftNotSet = choice.seriousSamRoot.empty() && shownSeriousSamFolder(prefs).empty();
  std::string folder = choice.seriousSamRoot;
  // Only a path that is a folder here is made absolute; others are kept as typed.
  if (isFolder(folder)) folder = absolutePath(folder);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '/';
  if (!leftNotSet) prefs.seriousSamRoot = folder;
  prefs.writeScript = choice.writeScript;
  prefs.writeTexture = choice.writeTexture;
  prefs.writePNG = choice.writePNG;
  prefs.writeTex = choice.writeTex;
  prefs.autosave = choice.autosave;
  if (!leftNotSet) file.writeText("SeriousSamRoot", folder);
  file.writeInt("WriteScript", choice.writeScript ? 1 : 0);
  file.writeInt("WriteTexture", choice.writeTexture ? 1 : 0);
  file.writeInt("WritePNG", choice.writePNG ? 1 : 0);
  file.writeInt("WriteTex", choice.writeTex ? 1 : 0);
  file.writeInt("Autosave", choice.autosave);
}
