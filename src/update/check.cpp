#include "update/check.hpp"

#include <exception>

#include "common/command_error.hpp"
#include "db/audit_log.hpp"
#include "update/error_text.hpp"
#include "update/https_get.hpp"
#include "update/minisign.hpp"
#include "update/version.hpp"

namespace zuvo::update {

namespace {

// Ends the check on every path, a thrown error included.
class CheckTurn {
 public:
  explicit CheckTurn(UpdateSlice& slice) : slice_(slice) {}
  ~CheckTurn() { slice_.end_check(); }
  CheckTurn(const CheckTurn&) = delete;
  CheckTurn& operator=(const CheckTurn&) = delete;

 private:
  UpdateSlice& slice_;
};

// Progress at most once per interval, counted from the first downloading state.
class ProgressThrottle {
 public:
  bool due() {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < kProgressInterval) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The run after "checking": its result, or the updater's error text.
std::expected<UpdateStatus, std::string> run(UpdateSlice& slice, db::Database& database) {
  const UpdaterConfig& config = *slice.config();
  auto manifest = https_get({.url = config.endpoint, .accept = "application/json", .ca_file = config.ca_file});
  if (!manifest) return std::unexpected(manifest.error());
  if (manifest->status == 204) return UpdateStatus::up_to_date(now_ms());
  if (manifest->status < 200 || manifest->status >= 300) {
    return std::unexpected("Could not fetch a valid release JSON from the remote (" + status_text(*manifest) + ")");
  }
  auto release = parse_manifest(manifest->body);
  if (!release) return std::unexpected(release.error());

  auto offered = Version::parse(release->version);
  if (!offered) return std::unexpected("The update manifest names an invalid version: " + release->version);
  auto running = Version::parse(config.running_version);
  if (running && compare(*offered, *running) <= 0) return UpdateStatus::up_to_date(now_ms());
  if (!release->url.starts_with("https://")) {
    return std::unexpected("The download address must use a secure protocol like `https`: " + release->url);
  }

  slice.emit_changed(UpdateStatus::downloading(release->version, 0, std::nullopt));
  ProgressThrottle throttle;
  std::uint64_t received = 0;
  auto download = https_get({
      .url = release->url,
      .accept = "application/octet-stream",
      .ca_file = config.ca_file,
      .on_chunk =
          [&](std::uint64_t chunk, std::optional<std::uint64_t> total) {
            received += chunk;
            if (throttle.due()) slice.emit_changed(UpdateStatus::downloading(release->version, received, total));
          },
      .whole_timeout = false,
  });
  if (!download) return std::unexpected(download.error());
  if (download->status < 200 || download->status >= 300) {
    return std::unexpected("Download request failed with status: " + status_text(*download));
  }
  if (auto verified = minisign_verify(download->body, release->signature, config.public_key, release->version);
      !verified) {
    return std::unexpected(verified.error());
  }

  audit_log_write(database, "update.ready", std::nullopt,
                  "ZUVOFORGE " + release->version + " downloaded, signature checked");
  UpdateStatus ready = UpdateStatus::ready(release->version, release->notes);
  slice.put_pending(PendingUpdate{.release = std::move(*release), .bytes = std::move(download->body)});
  return ready;
}

}  // namespace

UpdateStatus update_check_and_download(UpdateSlice& slice, db::Database& database) {
  if (!slice.config()) return UpdateStatus::off(kOffBuild);
  if (!slice.try_begin_check()) return update_status_now(slice, database);
  CheckTurn turn(slice);
  if (auto stored = slice.stored_status(); stored && stored->state == UpdateState::Ready) return *stored;

  slice.emit_changed(UpdateStatus::checking());
  const std::string host = url_host(slice.config()->endpoint);
  UpdateStatus result;
  try {
    auto outcome = run(slice, database);
    result = outcome ? std::move(*outcome) : UpdateStatus::failed(update_error_text(outcome.error(), host));
  } catch (const std::exception& error) {
    result = UpdateStatus::failed(update_error_text(error.what(), host));
  }
  slice.emit_changed(result);
  return result;
}

}  // namespace zuvo::update
