#include "text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform.h"

namespace ravoline {
namespace {

// A new file beside `file`, under a name of its own: opened only when this call creates it, so that
// whatever sits at a name that could be guessed (a named pipe that would block the open, a link to
// another file that would be overwritten) is never opened. Readable as any file the app writes
// (0666 less the process's mask). -1 with errno set when it cannot be created.
int create_temporary_beside(const std::filesystem::path& file, std::filesystem::path& temporary) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    temporary = std::filesystem::path(file).concat(suffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

void write_text_file(const std::filesystem::path& file, std::string_view content) {
  std::filesystem::path temporary;
  const int fd = create_temporary_beside(file, temporary);
  if (fd < 0) throw CommandFailure("could not write " + file.string());
  // On disk before the rename: a crash just after it leaves the new text, not an empty file.
  const bool written = write_all(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  std::error_code ignored;
  if (!written || !closed) {
    std::filesystem::remove(temporary, ignored);
    throw CommandFailure("could not write " + file.string());
  }
  std::error_code rename_failed;
  std::filesystem::rename(temporary, file, rename_failed);
  if (rename_failed) {
    std::filesystem::remove(temporary, ignored);
    throw CommandFailure("could not write " + file.string() + ": " + rename_failed.message());
  }
}

}  // namespace ravoline
