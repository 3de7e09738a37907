// GitHub's OAuth device flow: ask for a device code, then poll the token endpoint at the interval
// GitHub asks for until the user approves or refuses in the browser, the code runs out, or the
// user cancels. The token goes to the credential store and nowhere else.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "github/connection.hpp"
#include "github/sign_in_state.hpp"

namespace zuvo::github {

struct DeviceCode {
  std::string user_code;
  std::string verification_uri;
  std::uint64_t expires_in = 900;
};

void to_json(nlohmann::ordered_json& out, const DeviceCode& code);

struct TokenReply {
  enum class Kind { Pending, SlowDown, Token, Denied, Expired, Failed };
  Kind kind = Kind::Failed;
  std::uint64_t interval = 0;  // SlowDown
  std::string text;            // Token: the token; Failed: the reason
};

TokenReply github_token_reply(const nlohmann::json& reply);

// Opens the verification page; its failure is the caller's to ignore.
using OpenPage = std::function<void(const std::string& url)>;

// Asks for a device code, fills the pending slot, clears the cancel flag and opens the page.
std::expected<DeviceCode, std::string> github_device_code_request(SignInState& state, std::string_view client_id,
                                                                  const OpenPage& open_page);

// Time for the wait: the program's monotonic clock, or a test's.
class PollClock {
 public:
  virtual ~PollClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SteadyPollClock final : public PollClock {
 public:
  std::chrono::steady_clock::time_point now() override;
  void sleep(std::chrono::milliseconds duration) override;
};

// Takes the pending sign-in and polls until it ends; on a token, stores it and answers the new
// connection.
std::expected<GitHubConnection, std::string> github_device_poll(SignInState& state, std::string_view client_id,
                                                                PollClock& clock);

}  // namespace zuvo::github
