#include "update/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "archive/unpack_zip.hpp"
#include "db/audit_log.hpp"
#include "platform/random.hpp"
#include "platform/write_all.hpp"
#include "update/error_text.hpp"
#include "update/minisign.hpp"
#include "update/version_probe.hpp"

namespace zuvo::update {

namespace fs = std::filesystem;

namespace {

// Removes the staging folder on every path that does not hand it on.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::expected<void, std::string> write_private(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("the update could not be written to " + path.string() + ": " + std::strerror(errno));
  if (auto wrote = platform::write_all(fd, bytes); !wrote) {
    ::close(fd);
    return std::unexpected("the update could not be written to " + path.string() + ": " + std::strerror(wrote.error()));
  }
  if (::close(fd) != 0) return std::unexpected("the update could not be written to " + path.string());
  return {};
}

// The steps after the update was taken; an error is the updater's text.
std::expected<PreparedRelease, std::string> install_release(const UpdaterConfig& config, const PendingUpdate& update) {
  const auto& release = update.release;
  const ReleaseLayout& layout = config.layout;
  // The root takes the new `current` link at exit, the releases folder the new release.
  for (const fs::path& folder : {layout.root, layout.releases()}) {
    if (::access(folder.c_str(), W_OK) != 0) {
      return std::unexpected("The release folder " + folder.string() +
                             " cannot be written, so ZUVOFORGE cannot update itself there");
    }
  }
  StagingFolder staging(layout.releases() / (".staging-" + platform::random_uuid_hex()));
  if (::mkdir(staging.path().c_str(), 0700) != 0) {
    return std::unexpected("the staging folder " + staging.path().string() + " could not be made: " + std::strerror(errno));
  }
  fs::path archive = staging.path() / "release.zip";
  if (auto written = write_private(archive, update.bytes); !written) return std::unexpected(written.error());
  // Checked again as written, so what is unpacked is exactly what was signed.
  if (auto verified = minisign_verify_file(archive, release.signature, config.public_key, release.version); !verified) {
    return std::unexpected(verified.error());
  }
  fs::path unpacked = staging.path() / "release";
  auto summary = archive::unpack_zip(archive, unpacked,
                                     {.root = "", .max_unpacked_bytes = kReleaseUnpackedMax, .kind = "release archive"});
  if (!summary) return std::unexpected(summary.error().message());

  fs::path program = unpacked / "bin" / "zuvoforge";
  struct stat info {};
  if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
    return std::unexpected("the release archive has no executable bin/zuvoforge");
  }
  auto answered = probe_version(program);
  if (!answered) return std::unexpected(answered.error());
  if (*answered != release.version) {
    return std::unexpected("the new release's program answers version " + *answered + ", but the update is " +
                           release.version);
  }

  fs::path target = layout.release_dir(release.version);
  std::error_code error;
  // What an earlier attempt left under that name is replaced; the running release never has it.
  if (release.version != layout.version) fs::remove_all(target, error);
  if (std::rename(unpacked.c_str(), target.c_str()) != 0) {
    return std::unexpected("the new release could not be moved to " + target.string() + ": " + std::strerror(errno));
  }
  return PreparedRelease{.layout = layout, .version = release.version};
}

}  // namespace

Result<PreparedRelease> prepare_install(UpdateSlice& slice, db::Database& database) {
  auto pending = slice.take_pending();
  if (!pending || !slice.config()) {
    if (pending) slice.put_pending(std::move(*pending));
    return fail(CommandError::conflict("No update is ready: check for updates first."));
  }
  // A release already prepared is swapped in at exit; installing again would replace its folder.
  if (slice.prepared()) {
    slice.put_pending(std::move(*pending));
    return fail(CommandError::conflict("The update is already installed: ZUVOFORGE starts it as it closes."));
  }
  std::expected<PreparedRelease, std::string> prepared = std::unexpected(std::string());
  try {
    prepared = install_release(*slice.config(), *pending);
  } catch (const std::exception& error) {
    prepared = std::unexpected(std::string(error.what()));
  }
  if (!prepared) {
    slice.put_pending(std::move(*pending));
    return fail(CommandError::conflict(update_error_text(prepared.error(), url_host(slice.config()->endpoint))));
  }
  audit_log_write(database, "update.install", std::nullopt, "ZUVOFORGE closed for its installer");
  // Recorded before the update goes back, so an install that takes it next sees it prepared.
  slice.set_prepared(*prepared);
  slice.put_pending(std::move(*pending));
  return *prepared;
}

}  // namespace zuvo::update
