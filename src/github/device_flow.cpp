/*
 * Runs the device sign-in in two calls that share a SignInState. The first asks for a code, stores
 * the device code with its timings in that state and returns what the user must see. The second
 * takes the stored entry and polls until a token, a refusal, expiry, a failure or a cancel ends
 * it. A token is saved first and then used to look up the login.
 */
#include "github/device_flow.hpp"

#include <thread>

#include "common/json_member.hpp"
#include "db/credentials.hpp"
#include "github/client_id.hpp"
#include "github/post_form.hpp"
#include "github/token.hpp"

namespace zuvo::github {

namespace {

constexpr std::string_view kRanOut = "The code ran out. Try again.";

// None for a missing, fractional or negative number, so that callers can apply their own default;
// -1 must not wrap into a huge unsigned value.
std::optional<std::uint64_t> non_negative(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::string description_or(const nlohmann::json& reply, std::string fallback) {
  if (auto description = json_string_member(reply, "error_description")) return description->get<std::string>();
  return fallback;
}

}  // namespace

// The device code is left out: it stays in the sign-in state, and the front end gets only what the
// user needs.
void to_json(nlohmann::ordered_json& out, const DeviceCode& code) {
  out = nlohmann::ordered_json::object();
  out["userCode"] = code.user_code;
  out["verificationUri"] = code.verification_uri;
  out["expiresIn"] = code.expires_in;
}

TokenReply github_token_reply(const nlohmann::json& reply) {
  using Kind = TokenReply::Kind;
  // A non-empty token wins over any error in the same reply; an empty one is treated as absent.
  if (auto token = json_string_member(reply, "access_token"); token && !token->get_ref<const std::string&>().empty()) {
    return {Kind::Token, 0, token->get<std::string>()};
  }
  auto error = json_string_member(reply, "error");
  if (!error) return {Kind::Failed, 0, "GitHub gave no answer"};
  const auto& code = error->get_ref<const std::string&>();
  if (code == "authorization_pending") return {Kind::Pending, 0, {}};
  if (code == "slow_down") return {Kind::SlowDown, non_negative(reply, "interval").value_or(10), {}};
  if (code == "access_denied") return {Kind::Denied, 0, {}};
  if (code == "expired_token") return {Kind::Expired, 0, {}};
  // An unlisted error code ends the sign-in, with GitHub's description if there is one, else the
  // code itself.
  return {Kind::Failed, 0, description_or(reply, code)};
}

std::expected<DeviceCode, std::string> github_device_code_request(SignInState& state, std::string_view client_id,
                                                                  const OpenPage& open_page) {
  if (!client_id_configured(client_id)) return std::unexpected(std::string("Connecting GitHub is not set up in this copy"));
  auto reply = github_post_form("/login/device/code", {{"client_id", std::string(client_id)}, {"scope", "repo workflow"}});
  if (!reply) return std::unexpected(reply.error());
  auto device_code = json_string_member(*reply, "device_code");
  auto user_code = json_string_member(*reply, "user_code");
  auto uri = json_string_member(*reply, "verification_uri");
  if (!device_code || !user_code || !uri) return std::unexpected(description_or(*reply, "GitHub gave no code"));

  DeviceCode answer{.user_code = user_code->get<std::string>(), .verification_uri = uri->get<std::string>()};
  answer.expires_in = non_negative(*reply, "expires_in").value_or(900);
  std::uint64_t interval = non_negative(*reply, "interval").value_or(5);
  // An interval of 0 becomes 1, because the poll loop would otherwise send requests with no pause
  // between them.
  state.put({device_code->get<std::string>(), interval == 0 ? 1 : interval, answer.expires_in});
  // A cancel left over from an earlier attempt would otherwise end the new poll at its first
  // check.
  state.clear_cancel();
  if (open_page) open_page(answer.verification_uri);
  return answer;
}

std::chrono::steady_clock::time_point SteadyPollClock::now() { return std::chrono::steady_clock::now(); }
void SteadyPollClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::expected<GitHubConnection, std::string> github_device_poll(SignInState& state, std::string_view client_id,
                                                                PollClock& clock) {
  using Kind = TokenReply::Kind;
  auto pending = state.take();
  if (!pending) return std::unexpected(std::string("Nothing is waiting for GitHub"));
  std::uint64_t interval = pending->interval;
  const auto wait_start = clock.now();
  const FormFields fields = {{"client_id", std::string(client_id)},
                             {"device_code", pending->device_code},
                             {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}};
  for (;;) {
    const auto cycle_start = clock.now();
    // Waits in slices of 100 ms so that a cancel is noticed quickly. Elapsed time is cut to whole
    // seconds: with an interval of 5, 4.9 s counts as 4 and the wait goes on.
    for (;;) {
      auto whole = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - cycle_start).count();
      if (whole >= 0 && static_cast<std::uint64_t>(whole) >= interval) break;
      if (state.cancelled()) return std::unexpected(std::string("cancelled"));
      clock.sleep(std::chrono::milliseconds(100));
    }
    // Tested after the wait and before the request, so a code past its lifetime is not sent.
    // Failed requests also come back through here, which keeps their retries bounded.
    if (clock.now() - wait_start > std::chrono::seconds(pending->expires_in)) return std::unexpected(std::string(kRanOut));

    auto reply = github_post_form("/login/oauth/access_token", fields);
    if (!reply) continue;  // a failed request is not reported: the next cycle tries again
    TokenReply read = github_token_reply(*reply);
    switch (read.kind) {
      case Kind::Pending:
        continue;
      case Kind::SlowDown:
        // The interval grows by at least 5 and stays raised for later cycles: from 5, a reply
        // without an interval gives max(10, 10) = 10, and a second one max(15, 10) = 15.
        interval = std::max(interval + 5, read.interval);
        continue;
      case Kind::Token: {
        // Saving must come first, since the login lookup reads the token back from the store.
        if (auto saved = credential_save(kGitHubTokenName, read.text); !saved) return std::unexpected(saved.error().message());
        return github_user_login(client_id_configured(github_client_id()));
      }
      case Kind::Denied:
        return std::unexpected(std::string("GitHub was told no."));
      case Kind::Expired:
        return std::unexpected(std::string(kRanOut));
      case Kind::Failed:
        return std::unexpected(read.text);
    }
  }
}

}  // namespace zuvo::github
