#include "text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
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

bool is_utf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range its second byte must fall in (which excludes the
    // overlong forms, the surrogates and what lies beyond U+10FFFF).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return false;
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k)
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    i += length;
  }
  return true;
}

std::string read_text_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  // A named pipe or a device would hold the command until something writes to it: regular files only.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) throw CommandFailure("could not read " + file.string());
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CommandFailure("could not read " + file.string());
  // Read in pieces until the end or past the bound, whatever the file's size said a moment ago.
  std::string content;
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    content.append(piece, static_cast<size_t>(in.gcount()));
    if (content.size() > max_bytes)
      throw CommandFailure("too large to open: " + file.string() + " (more than " + std::to_string(max_bytes) +
                           " bytes)");
  }
  if (in.bad()) throw CommandFailure("could not read " + file.string());
  if (is_utf8(content)) return content;
  std::string utf8;
  utf8.reserve(content.size() * 2);
  for (const char c : content) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace ravoline
