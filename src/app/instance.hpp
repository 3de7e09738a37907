// Single-instance hand-off. The running copy listens on a loopback port that `instance.json` in the
// data folder names together with a random token; a second start for the same data folder sends its
// path to open there (one JSON line) and ends when the running copy answers "ok". Which copy runs is
// decided by the data folder's lock (InstanceLock); the hand-off only carries the path over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/app_handle.hpp"

namespace zuvo {

// The content of instance.json: {"port":..,"token":"<32 hex>","pid":..}.
struct Instance {
  std::uint16_t port = 0;
  std::string token;  // a secret: compared in constant time, never logged
  std::uint32_t pid = 0;
};

// Parses instance.json's text (an object, or the array [port, token, pid]); none when it does not fit.
std::optional<Instance> instance_parse(std::string_view text);
// Reads and parses instance.json of the data folder; none when missing, unreadable or unparsable.
std::optional<Instance> instance_read(const std::filesystem::path& data_dir);

// The second start's side: sends {"token":..,"path":..} and true exactly when the running copy
// answered "ok" (connect within 500 ms, answer within 5 s).
bool instance_knock(const Instance& instance, const std::optional<std::string>& path);

// The running copy's side: clears the closing flag, binds 127.0.0.1:0, writes instance.json (0600,
// through "instance.json.<pid>" and a rename) and starts the thread "zuvo-instance", which takes
// knocks for the life of the process. Each is read on a thread of its own within 2 s (at most 8
// at once, the oldest closed for a newcomer) and answered one at a time: a valid knock gets
// "closing" once the program is closing, else "ok" after emitting "app-open-path" for a path that
// is not blank. Failures are written to standard error; the program runs on without a listener.
void instance_listen(const AppPtr& app, const std::filesystem::path& data_dir);

// Marks the program as closing and removes instance.json when it names this process.
void instance_release(const std::filesystem::path& data_dir);

// The process-wide closing flag that the listener reads for every knock.
bool instance_closing();

}  // namespace zuvo
