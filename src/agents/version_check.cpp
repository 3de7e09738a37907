/*
 * Judges an installed agent by two separate readings: its version from a finished probe's output,
 * and its sign-in from environment variables and files. Both return their finding as a value with
 * a text for the user, and neither throws over a file it cannot examine.
 */
#include "agents/version_check.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::agents {

namespace {

// With a limit of 120 and a three-byte character at bytes 119 to 121, byte 120 is a continuation
// byte, so the cut moves back to 119 and drops the whole character.
std::string cut_at_char_boundary(std::string_view line, std::size_t max_bytes) {
  if (line.size() <= max_bytes) return std::string(line);
  auto cut = max_bytes;
  // Continuation bytes (10xxxxxx) belong to the character that straddles the mark.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut));
}

// Looks for digit, dot, digit anywhere: "v1.4" matches, "v10" and "1." do not.
bool looks_like_version(std::string_view line) {
  if (line.size() < 3) return false;
  for (std::size_t i = 0; i + 2 < line.size(); ++i) {
    if (is_ascii_digit(line[i]) && line[i + 1] == '.' && is_ascii_digit(line[i + 2])) return true;
  }
  return false;
}

}  // namespace

VersionReading version_from_output(const ProbeOutput& output) {
  const auto& text = trim_ascii_space(output.stdout_text).empty() ? output.stderr_text : output.stdout_text;
  auto line = cut_at_char_boundary(first_filled_line(text, trim_ascii_space), kVersionLineMax);
  if (output.success || looks_like_version(line)) return {std::move(line), std::nullopt};
  if (line.empty()) return {std::nullopt, fmt::format("exited with {}", output.status)};
  return {std::nullopt, fmt::format("exited with {}: {}", output.status, line)};
}

SignIn sign_in_check(const AgentCatalogueEntry& entry, const std::optional<std::filesystem::path>& home) {
  for (auto name : entry.auth_env) {
    const char* value = std::getenv(std::string(name).c_str());
    // A variable that is set but empty does not count as a key.
    if (value && *value) return {AuthState::Found, fmt::format("{} is set", name)};
  }
  // Without known files a missing key proves nothing, hence Unknown; this also guards the front()
  // call below.
  if (entry.auth_files.empty()) return {AuthState::Unknown, std::nullopt};
  auto not_found = SignIn{AuthState::NotFound, fmt::format("no ~/{} and no API key variable", entry.auth_files.front())};
  if (!home) return not_found;
  for (auto relative : entry.auth_files) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*home / relative, ec)) {
      return {AuthState::Found, fmt::format("~/{} exists", relative)};
    }
  }
  return not_found;
}

}  // namespace zuvo::agents
