/*
 * Unpacks a zip below a destination folder, entry by entry in archive order. `entry_target` turns
 * each name into a relative path or refuses it, and a refused entry is skipped without an error.
 * Folders and files are then opened relative to directory descriptors, not by full path. Other
 * failures end the run and leave what was already written in place. The running byte total spans
 * all entries, so the size cap holds for the whole archive.
 */
#include "archive/unpack_zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "archive/entry_name.hpp"
#include "archive/zip_error.hpp"
#include "common/try.hpp"
#include "platform/open_beneath.hpp"

namespace zuvo::archive {

namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

constexpr std::size_t kCopyBuffer = std::size_t{1} << 16;
constexpr std::uint8_t kUnixHost = 3;  // "version made by" host of a Unix zip

// Discarding closes the archive without writing anything back, which fits a handle opened
// read-only.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

std::error_code errno_code(int value) { return {value, std::generic_category()}; }

// Opening the descriptor first keeps two failures apart: a path that cannot be opened is an I/O
// error, while a file libzip rejects is invalid input.
Result<ArchiveHandle> open_archive(const fs::path& path, const std::string& kind) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_at_errno(errno, path));
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);  // zip_fdopen keeps the descriptor only on success
    return fail(CommandError::invalid_input("not a " + kind + ": " + zip_error_text(code)));
  }
  return ArchiveHandle(archive);
}

// Opens (creating it when missing) each folder of `relative` in turn, every step below the one
// before and none through a link.
Result<UniqueFd> make_folders(int base_fd, const std::string& relative, const fs::path& destination) {
  // With an empty `relative` the loop below does not run and this handle to the destination itself
  // is returned. `base_fd` stays the caller's.
  auto here = platform::open_beneath(base_fd, "", O_PATH | O_DIRECTORY);
  if (!here) return fail(CommandError::io(errno_code(here.error())));
  UniqueFd current = std::move(*here);
  std::size_t start = 0;
  while (start < relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string name = relative.substr(start, end - start);
    // An existing name is accepted here because the open below, with O_DIRECTORY, fails if it is
    // not a folder.
    if (::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
      return fail(CommandError::io(errno_code(errno), (destination / relative.substr(0, end)).string() + ": " +
                                                          errno_code(errno).message()));
    }
    auto next = platform::open_beneath(current.get(), name, O_PATH | O_DIRECTORY);
    if (!next) {
      return fail(CommandError::io(errno_code(next.error()), (destination / relative.substr(0, end)).string() + ": " +
                                                                 errno_code(next.error()).message()));
    }
    current = std::move(*next);
    start = end + 1;
  }
  return current;
}

// In Unix zips the upper 16 bits of the attributes hold the file mode: 0x81ED0000 gives 0100755,
// which has the owner's execute bit, and 0x81A40000 gives 0100644, which has not. Unreadable
// attributes or another host count as not executable.
bool owner_may_execute(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t host = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &host, &attributes) != 0) return false;
  return host == kUnixHost && ((attributes >> 16) & S_IXUSR) != 0;
}

// `write` may take fewer bytes than asked, so the loop goes on from where it stopped and repeats a
// call a signal interrupted.
Status write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(CommandError::io(errno_code(errno)));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Copies at most `allowance` + 1 bytes of the entry, so a deflate bomb stops one byte past the cap.
Result<std::uint64_t> copy_entry(zip_file_t* entry, int fd, std::uint64_t allowance, std::vector<char>& buffer) {
  std::uint64_t copied = 0;
  // With an allowance of 100000 the reads ask for 65536 and then 34465 bytes. A result of 100001
  // tells the caller the cap was passed; an entry of exactly 100000 bytes ends on a read of 0
  // instead.
  while (copied <= allowance) {
    std::uint64_t want = std::min<std::uint64_t>(buffer.size(), allowance + 1 - copied);
    zip_int64_t got = zip_fread(entry, buffer.data(), want);
    if (got < 0) return fail(CommandError::io(std::make_error_code(std::errc::io_error), zip_file_strerror(entry)));
    if (got == 0) break;
    TRY(write_all(fd, buffer.data(), static_cast<std::size_t>(got)));
    copied += static_cast<std::uint64_t>(got);
  }
  return copied;
}

// "a/b/c.txt" gives "a/b" and "c.txt"; a name without a slash gets an empty parent, which
// `make_folders` takes as the destination.
std::pair<std::string, std::string> split_parent(const std::string& target) {
  auto slash = target.rfind('/');
  if (slash == std::string::npos) return {"", target};
  return {target.substr(0, slash), target.substr(slash + 1)};
}

}  // namespace

Result<UnpackSummary> unpack_zip(const fs::path& archive_path, const fs::path& destination,
                                 const UnpackOptions& options) {
  auto archive = TRY(open_archive(archive_path, options.kind));
  std::error_code made;
  fs::create_directories(destination, made);
  if (made) return fail(io_error_at(made, destination));
  // O_NOFOLLOW with O_DIRECTORY refuses a destination that is itself a link. Everything below is
  // reached from this descriptor.
  UniqueFd base(::open(destination.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!base) return fail(io_error_at_errno(errno, destination));

  UnpackSummary summary;
  std::vector<char> buffer(kCopyBuffer);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (!raw_name) {
      return fail(CommandError::invalid_input("damaged " + options.kind + ": " + zip_strerror(archive.get())));
    }
    std::string name = raw_name;
    auto target = entry_target(name, options.root);
    if (!target) continue;
    // A folder entry counts as one, however many parents it creates, and its mode in the archive
    // is not used.
    if (names_folder(name)) {
      TRY(make_folders(base.get(), *target, destination));
      ++summary.entries;
      continue;
    }
    // Opened before the target file, so an entry that cannot be opened does not truncate an
    // existing file.
    EntryHandle entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) {
      return fail(CommandError::invalid_input("damaged " + options.kind + ": " + zip_strerror(archive.get())));
    }
    auto [parent, file_name] = split_parent(*target);
    // Archives need not list their folders, so a file's parents are created here too.
    auto folder = TRY(make_folders(base.get(), parent, destination));
    // Created with no permission bits and given its mode once open: an existing file of this
    // name (an earlier entry) is truncated, a link there refused.
    auto file = platform::open_beneath(folder.get(), file_name, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file) return fail(io_error_at_errno(file.error(), destination / *target));
    mode_t mode = owner_may_execute(archive.get(), index) ? 0755 : 0644;
    // `fchmod` is not subject to the umask, so the file gets exactly 0755 or 0644.
    if (::fchmod(file->get(), mode) != 0) return fail(io_error_at_errno(errno, destination / *target));
    // The test keeps the unsigned subtraction from wrapping. At a cap of 1000 with 400 bytes
    // written, 600 remain; with all 1000 used the allowance is 0, and an empty file still passes
    // while a single byte fails.
    std::uint64_t allowance =
        summary.bytes >= options.max_unpacked_bytes ? 0 : options.max_unpacked_bytes - summary.bytes;
    summary.bytes += TRY(copy_entry(entry.get(), file->get(), allowance, buffer));
    // The size reported is where copying stopped, at most one byte over the cap, not the archive's
    // full unpacked size.
    if (summary.bytes > options.max_unpacked_bytes) {
      return fail(CommandError::too_large(archive_path.string(), summary.bytes, options.max_unpacked_bytes));
    }
    ++summary.entries;
  }
  return summary;
}

}  // namespace zuvo::archive
