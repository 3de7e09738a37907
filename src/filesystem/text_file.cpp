/*
 * Reads text files within a size limit and saves them so that a reader finds either the old
 * content or the new. A save checks the caller's expected version, writes a flushed temporary file
 * beside the target, compares the target again and then renames over it. Only when that rename is
 * refused for lack of permission is the target rewritten in place. The temporary file is removed
 * on the failure paths after its creation, and the stat returned at the end is taken from the
 * finished file.
 */
#include "filesystem/text_file.hpp"

#include <array>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include "filesystem/fd_io.hpp"
#include "filesystem/no_replace.hpp"
#include "platform/unique_fd.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

// What identifies one version of a file: replaced, rewritten or touched, one of these moves.
struct Version {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  // A tool can set mtime back to its old value, but doing so moves ctime.
  timespec ctime{};

  static Version of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  bool operator==(const Version& other) const {
    return dev == other.dev && ino == other.ino && size == other.size && mtime.tv_sec == other.mtime.tv_sec &&
           mtime.tv_nsec == other.mtime.tv_nsec && ctime.tv_sec == other.ctime.tv_sec &&
           ctime.tv_nsec == other.ctime.tv_nsec;
  }
};

// Shared by the checks before the write, the check just before the rename, and a target that
// turned up meanwhile, so the caller sees one kind of conflict.
CommandError changed_on_disk(const fs::path& path) {
  return CommandError::conflict("file changed on disk since it was loaded: " + workspace::path_text(path));
}

CommandError is_a_folder(const fs::path& path) {
  return CommandError::invalid_input("is a folder: " + workspace::path_text(path));
}

CommandError io_text_at(const fs::path& path, int error, std::string_view text) {
  return CommandError::io(std::error_code(error, std::generic_category()),
                          workspace::path_text(path) + ": " + std::string(text));
}

// The refused-rename path: rewrite the target in place. Space is reserved first so that a full
// disk refuses before any byte changes; the old content is overwritten from the start and the
// length cut only once the new bytes are all there, so the file is never empty in between.
Status write_in_place(const fs::path& path, std::string_view bytes, bool existed) {
  // O_EXCL makes a file that was absent at the start of the save, but exists now, an error instead
  // of something to overwrite. O_NONBLOCK keeps the open from hanging on a FIFO, which the type
  // test below then refuses.
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (existed ? 0 : O_CREAT | O_EXCL);
  platform::UniqueFd fd(::open(path.c_str(), flags, 0666));
  if (!fd) return fail(io_error_at_errno(errno, path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(io_error_at_errno(errno, path));
  if (!S_ISREG(info.st_mode)) return fail(CommandError::invalid_input("not a regular file: " + workspace::path_text(path)));
  // KEEP_SIZE reserves blocks without changing the visible length. Only a full disk or quota stops
  // the save; a file system that cannot reserve is written without the reservation.
  if (!bytes.empty() && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return fail(io_error_at_errno(errno, path));
  }
  if (auto written = write_all_at(fd.get(), bytes); !written) return fail(io_error_at_errno(written.error(), path));
  // When 4 bytes replace 10, the write covers the first 4 and this cuts the other 6. Cutting
  // earlier would lose the old tail before the new content is in.
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) return fail(io_error_at_errno(errno, path));
  if (::fsync(fd.get()) != 0) return fail(io_error_at_errno(errno, path));
  return {};
}

// Creates the complete, flushed temporary file; on failure nothing is left behind.
Status write_temporary(const fs::path& temp, const fs::path& target, std::string_view bytes,
                       std::optional<mode_t> mode) {
  // O_EXCL guarantees that the file is new, so removing it on failure cannot hit anyone else's.
  platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return fail(io_error_at_errno(errno, target));
  // The error number comes in as an argument because closing and unlinking may change errno.
  // Messages name the target, not the temporary file.
  auto failed = [&](int error) {
    fd.reset();
    ::unlink(temp.c_str());
    return fail(io_error_at_errno(error, target));
  };
  // A saved script keeps its executable bits; only the permission bits of the old file carry over.
  if (mode && ::fchmod(fd.get(), *mode & 07777) != 0) return failed(errno);
  if (auto written = write_all_at(fd.get(), bytes); !written) return failed(written.error());
  // Flushed before the rename, so that after a crash the target's name does not lead to content
  // that never reached the disk.
  if (::fsync(fd.get()) != 0) return failed(errno);
  fd.reset();
  return {};
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const TextFile& file) {
  out = nlohmann::ordered_json::object();
  out["path"] = file.path;
  out["content"] = file.content;
  out["encoding"] = encoding_name(file.encoding);
  out["eol"] = file.crlf ? "crlf" : "lf";
  out["size"] = file.size;
  out["mtimeMs"] = file.mtime_ms;
}

// For a.txt and the random bytes 01 02 03 04 this gives ".a.txt.01020304.zuvo-tmp". The caller
// puts it in the target's own folder.
std::string temporary_name_for(const fs::path& path) {
  std::array<unsigned char, 4> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    // getrandom cannot fail for four bytes once the pool is ready; the name only needs to be fresh.
    auto now = static_cast<std::uint32_t>(now_ms() ^ ::getpid());
    std::memcpy(random.data(), &now, random.size());
  }
  return fmt::format(".{}.{:02x}{:02x}{:02x}{:02x}.zuvo-tmp", path.filename().native(), random[0], random[1],
                     random[2], random[3]);
}

Result<TextFile> read_text_file(const OpenedEntry& file) {
  const fs::path& path = file.path;
  auto size = static_cast<std::uint64_t>(file.info.st_size);
  // The size from fstat turns away a large file before any of it is read.
  if (size > kTextFileLimit) return fail(CommandError::too_large(workspace::path_text(path), size, kTextFileLimit));
  // One byte beyond the limit is asked for, so a file that has grown since the fstat shows up as
  // too large instead of being cut silently.
  auto bytes = read_up_to(file.fd.get(), kTextFileLimit + 1, size);
  if (!bytes) return fail(io_error_at_errno(bytes.error(), path));
  if (bytes->size() > kTextFileLimit) {
    return fail(CommandError::too_large(workspace::path_text(path), size, kTextFileLimit));
  }
  auto decoded = decode_text(std::move(*bytes));
  if (!decoded) {
    auto shown = workspace::path_text(path);
    return fail(decoded.error() == ErrorKind::Binary ? CommandError::binary(shown) : CommandError::encoding(shown));
  }
  // A single CRLF anywhere marks the whole file as crlf; the content keeps its line ends as they
  // are.
  bool crlf = decoded->text.find("\r\n") != std::string::npos;
  return TextFile{workspace::path_text(path), std::move(decoded->text), decoded->encoding, crlf, size,
                  mtime_ms_of(file.info)};
}

Result<FileStat> write_text_file(const fs::path& path, std::string_view content, TextEncoding encoding,
                                 std::optional<std::uint64_t> expected_mtime_ms, const WriteHooks& hooks,
                                 const std::optional<ExactVersion>& exact) {
  std::optional<struct stat> before;
  // stat follows a link, so type, version and mode are those of its target. Only ENOENT counts as
  // a new file; any other failure ends the save.
  if (struct stat info {}; ::stat(path.c_str(), &info) == 0) {
    before = info;
  } else if (errno != ENOENT) {
    return fail(io_error_at_errno(errno, path));
  }
  // An exact version can only be matched by a file that exists.
  if (exact && !before) return fail(io_error_at_errno(ENOENT, path));
  if (before) {
    if (S_ISDIR(before->st_mode)) return fail(is_a_folder(path));
    if (!S_ISREG(before->st_mode)) {
      return fail(CommandError::invalid_input("not a regular file: " + workspace::path_text(path)));
    }
    // This compares whole milliseconds, while `exact` below compares the nanoseconds and the size
    // as well.
    if (expected_mtime_ms && mtime_ms_of(*before) != *expected_mtime_ms) return fail(changed_on_disk(path));
    if (exact && (before->st_mtim.tv_sec != exact->mtime.tv_sec || before->st_mtim.tv_nsec != exact->mtime.tv_nsec ||
                  before->st_size != exact->size)) {
      return fail(changed_on_disk(path));
    }
  }
  // Plain UTF-8 is written as it stands: a copy of a large file costs as much as writing it.
  std::string encoded;
  // A view of either `content` or `encoded`, which is declared outside the branch because the
  // bytes are needed until the in-place write.
  std::string_view bytes = content;
  if (encoding != TextEncoding::Utf8) bytes = encoded = encode_text(content, encoding);
  // A rename needs write permission on the folder, not on the file, so without this test it would
  // replace a read-only file.
  if (before && is_readonly_mode(*before)) return fail(io_text_at(path, EACCES, "file is read-only"));
  if (!path.has_parent_path() || !path.has_filename()) return fail(io_text_at(path, ENOENT, "target has no parent"));

  fs::path temp = path.parent_path() / temporary_name_for(path);
  std::optional<mode_t> mode;
  if (before) mode = before->st_mode;
  if (auto made = write_temporary(temp, path, bytes, mode); !made) return fail(made.error());
  // Runs with the temporary file complete and before the second look at the target, so a change
  // made by the hook is noticed there.
  if (hooks.before_replace) hooks.before_replace();

  int rename_error = 0;
  if (!before) {
    // Nobody had the file when the save began; one that appeared since is someone else's.
    if (hooks.replace) {
      rename_error = hooks.replace(temp, path);
    } else if (auto renamed = rename_no_replace(temp, path); !renamed) {
      rename_error = renamed.error();
    }
  } else {
    struct stat now {};
    // Catches a change made while the temporary file was being written. A target that has vanished
    // counts as changed too.
    bool still_same = ::stat(path.c_str(), &now) == 0 && Version::of(now) == Version::of(*before);
    // A caller that stated no expected version has its save go through whatever happened to the
    // target.
    if ((expected_mtime_ms || exact) && !still_same) {
      ::unlink(temp.c_str());
      return fail(changed_on_disk(path));
    }
    // The hook stands in for the rename and answers as an errno, with 0 for success.
    if (hooks.replace) {
      rename_error = hooks.replace(temp, path);
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      rename_error = errno;
    }
  }
  if (rename_error != 0) {
    ::unlink(temp.c_str());
    // EEXIST means that another file took the name during the save, so it is reported as a
    // conflict and never reaches the in-place write.
    if (rename_error == EEXIST) return fail(changed_on_disk(path));
    if (rename_error != EACCES && rename_error != EPERM) return fail(io_error_at_errno(rename_error, path));
    if (auto written = write_in_place(path, bytes, before.has_value()); !written) return fail(written.error());
  }
  return file_stat(path);
}

}  // namespace zuvo::filesystem
