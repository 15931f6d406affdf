/*
 * Moves whole byte buffers between files and memory on POSIX, and answers small questions about
 * files and paths. Reads go through stdio in 64 KiB chunks; writeWholeFile works on a raw
 * descriptor so it can keep the system's error number and remove a half-written regular file.
 * keepBackup tries a hard link before a copy. The path helpers only split text on the last "/" and
 * ".", without touching the disk.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {
// Lets the unique_ptr close the stream on every return path of readFileBytes.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  // Grow by chunks rather than trusting a size from seeking: works for pipes and for files
  // that change while being read.
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // fread gives 0 both at the end and on an error; ferror tells them apart, and on an error the
  // bytes read so far stay in `bytes`.
  return !std::ferror(f.get());
}

bool writeFileBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // fclose runs even after a short fwrite, and its result counts because buffered data may fail
  // only when it is flushed at close.
  const bool written = std::fwrite(data, 1, size, f) == size;
  return (std::fclose(f) == 0) && written;
}

FileWrite writeWholeFile(const std::string& path, const uint8_t* data, size_t size,
                         std::string* why) {
  // Puts the text for `error` into `why` when given, then hands back `outcome`.
  auto failed = [&](FileWrite outcome, int error) {
    if (why) *why = std::strerror(error);
    return outcome;
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failed(FileWrite::cannotCreate, errno);
  int error = 0;
  // A short write goes on from where it stopped and EINTR retries; a write of 0 bytes counts as
  // ENOSPC so the loop cannot spin.
  for (size_t done = 0; done < size && error == 0;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      error = n == 0 ? ENOSPC : errno;
  }
  // A close failure is kept only when the writes succeeded, so the first error is the one
  // reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return FileWrite::ok;
  removeRegularFile(path);
  return failed(FileWrite::incomplete, error);
}

void removeRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

bool keepBackup(const std::string& path, const std::string& backup) {
  // A link needs the name free, and a copy must not go through a link someone put there.
  struct stat st {};
  // A folder at `backup` is left where it is.
  if (::lstat(backup.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    std::remove(backup.c_str());
  if (::link(path.c_str(), backup.c_str()) == 0) return true;
  std::error_code ec;
  // The fallback when link fails, such as across file systems.
  if (std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                                 ec))
    return true;
  removeRegularFile(backup);  // no half copy
  return false;
}

FileFacts fileFacts(const std::string& path) {
  struct stat st {};
  // stat follows links; an empty path or a non-regular file gives the defaults (exists false, size
  // -1).
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime)};
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" gives "", "dir/Tank.3DS" gives "3ds".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool isFolder(const std::string& path) {
  struct stat facts {};
  return !path.empty() && ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

std::string absolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // On an error the path comes back as given.
  return ec ? path : absolute.lexically_normal().string();
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a/b/c.txt" gives "a/b/".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  // A leading dot is no extension: ".hidden" stays whole, "a.tar.gz" gives "a.tar".
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII A to Z are lowered; other bytes compare as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
