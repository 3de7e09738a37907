// Where the program's own update stands: the seven states and their JSON, the form of both the
// "update-changed" payload and the update commands' answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zuvo::update {

enum class UpdateState { Off, Idle, Checking, UpToDate, Downloading, Ready, Failed };

// Why updates are off: the user's mode, or a copy that cannot update itself (built from source,
// installed by the package manager, or run outside a release layout).
inline constexpr std::string_view kOffSetting = "setting";
inline constexpr std::string_view kOffBuild = "build";

// One record for every state; a field outside its state's list stays unset and is not written.
struct UpdateStatus {
  UpdateState state = UpdateState::Idle;
  std::string why;                      // off
  std::uint64_t checked_ms = 0;         // upToDate
  std::string version;                  // downloading, ready
  std::uint64_t received = 0;           // downloading
  std::optional<std::uint64_t> total;   // downloading
  std::optional<std::string> notes;     // ready
  std::string message;                  // failed

  static UpdateStatus off(std::string_view why) { return {.state = UpdateState::Off, .why = std::string(why)}; }
  static UpdateStatus idle() { return {}; }
  static UpdateStatus checking() { return {.state = UpdateState::Checking}; }
  static UpdateStatus up_to_date(std::uint64_t checked_ms) {
    return {.state = UpdateState::UpToDate, .checked_ms = checked_ms};
  }
  static UpdateStatus downloading(std::string version, std::uint64_t received, std::optional<std::uint64_t> total) {
    return {.state = UpdateState::Downloading, .version = std::move(version), .received = received, .total = total};
  }
  static UpdateStatus ready(std::string version, std::optional<std::string> notes) {
    return {.state = UpdateState::Ready, .version = std::move(version), .notes = std::move(notes)};
  }
  static UpdateStatus failed(std::string message) {
    return {.state = UpdateState::Failed, .message = std::move(message)};
  }

  // Checking, downloading and ready are reported whatever the mode says.
  bool in_progress() const {
    return state == UpdateState::Checking || state == UpdateState::Downloading || state == UpdateState::Ready;
  }
};

// {"state": ..., then the state's own fields in their order}; optional fields as null.
nlohmann::ordered_json write_update_status(const UpdateStatus& status);

}  // namespace zuvo::update
