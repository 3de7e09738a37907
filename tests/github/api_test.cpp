// The API reader, the overview, the connection and the repository list against the fake GitHub.
#include <gtest/gtest.h>

#include <cstdio>

#include "db/credentials.hpp"
#include "github/api_get.hpp"
#include "github/connection.hpp"
#include "github/http_client.hpp"
#include "github/overview.hpp"
#include "github/token.hpp"
#include "github/fake_github.hpp"
#include "github/github_test_support.hpp"

namespace zuvo::github {
namespace {

using nlohmann::json;
using testing::FakeGitHub;

json ok(json value) { return json::array({{{"json", std::move(value)}}}); }
json status(int code, std::string body = "") { return json::array({{{"status", code}, {"body", std::move(body)}}}); }

TEST(GitHubApiGet, SendsTheHeadersInOrderAndMapsEachFailure) {
  FakeGitHub fake;
  struct Case {
    json reply;
    std::optional<std::string> message;  // none: answered with the JSON
  } cases[] = {
      {ok({{"login", "octo"}}), std::nullopt},
      {status(401), "GitHub no longer accepts this connection. Connect again."},
      {status(404, "{\"message\":\"Not Found\"}"), "GitHub answered 404"},
      {status(403), "GitHub answered 403"},
      {json::array({{{"drop", true}}}), "GitHub cannot be reached"},
      {status(200, "<html>"), "parse error"},
  };
  for (const auto& c : cases) {
    fake.script({{"GET /user", c.reply}});
    auto answer = github_api_get("/user", "tok-123");
    if (!c.message) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ((*answer)["login"], "octo");
    } else {
      ASSERT_FALSE(answer) << c.reply.dump();
      EXPECT_NE(answer.error().find(*c.message), std::string::npos) << answer.error();
      EXPECT_EQ(answer.error().find("tok-123"), std::string::npos);
    }
  }
  auto requests = fake.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  const auto& first = requests.front();
  EXPECT_EQ(first["method"], "GET");
  EXPECT_EQ(first["path"], "/user");
  std::vector<std::string> names = testing::header_names(first);
  // curl names the host first; ours follow in the order GitHub's documentation gives them.
  std::vector<std::string> ours(names.begin() + 1, names.end());
  EXPECT_EQ(names.front(), "host");
  EXPECT_EQ(ours, (std::vector<std::string>{"authorization", "accept", "user-agent", "x-github-api-version"}));
  EXPECT_EQ(testing::header_value(first, "authorization"), "Bearer tok-123");
  EXPECT_EQ(testing::header_value(first, "accept"), "application/vnd.github+json");
  EXPECT_EQ(testing::header_value(first, "user-agent"), "ZUVOFORGE");
  EXPECT_EQ(testing::header_value(first, "x-github-api-version"), "2022-11-28");
}

TEST(GitHubApiGet, ClosedPortAndDeadProxy) {
  // A port that was just free: nothing listens there.
  std::string closed;
  {
    FakeGitHub gone;
    closed = gone.url();
  }
  {
    testing::ScopedEnvVar api("ZUVO_GITHUB_API_URL", closed.c_str());
    EXPECT_EQ(github_api_get("/user", "t").error(), "GitHub cannot be reached");
  }
  // Proxy variables naming that dead port are ignored: the request still reaches the fake.
  FakeGitHub fake;
  fake.script({{"GET /user", ok({{"login", "octo"}})}});
  testing::ScopedEnvVar http_proxy("http_proxy", closed.c_str());
  testing::ScopedEnvVar https_proxy("HTTPS_PROXY", closed.c_str());
  testing::ScopedEnvVar all_proxy("ALL_PROXY", closed.c_str());
  auto answer = github_api_get("/user", "t");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(GitHubHttp, NoRedirectFollowedAndTheTimeOutHolds) {
  FakeGitHub fake;
  fake.script({{"GET /moved", json::array({{{"status", 302}, {"headers", {{"Location", fake.url() + "/landing"}}}}})},
                   {"GET /slow", json::array({{{"delay", 3}, {"json", 1}}})},
                   {"GET /slow-body", json::array({{{"body_delay", 3}, {"body", "[1]"}}})}});
  // A redirect is an answer of its own; nothing is fetched from where it points.
  HttpReply moved = http_send({.method = "GET", .url = fake.url() + "/moved"});
  EXPECT_EQ(moved.status, 302);
  HttpReply slow = http_send({.method = "GET", .url = fake.url() + "/slow", .timeout = std::chrono::milliseconds(700)});
  EXPECT_EQ(slow.status, 0);
  HttpReply slow_body =
      http_send({.method = "GET", .url = fake.url() + "/slow-body", .timeout = std::chrono::milliseconds(700)});
  EXPECT_EQ(slow_body.status, 200);
  EXPECT_TRUE(slow_body.body_error);
  // Nothing went to /landing.
  EXPECT_EQ(fake.requests().size(), 3u);
}

TEST(GitHubHttp, FormEncodingKeepsTheOrder) {
  EXPECT_EQ(form_encode({{"b", "x y"}, {"a", "1&2=3"}, {"c", "ü~"}}), "b=x+y&a=1%262%3D3&c=%C3%BC~");
}

TEST(GitHubOverview, MapsPullsIssuesAndRuns) {
  struct PullCase {
    json value;
    std::optional<std::string> shown;  // the entry as JSON, or none when left out
  } pulls[] = {
      {{{"number", 7}, {"title", "T"}, {"html_url", "u"}, {"user", {{"login", "ann"}}}, {"draft", true}},
       R"({"number":7,"title":"T","url":"u","author":"ann","draft":true})"},
      {{{"number", 8}, {"title", "T"}, {"html_url", "u"}}, R"({"number":8,"title":"T","url":"u","author":"","draft":false})"},
      {{{"number", 9}, {"title", "T"}, {"html_url", "u"}, {"user", nullptr}, {"draft", "yes"}},
       R"({"number":9,"title":"T","url":"u","author":"","draft":false})"},
      {{{"title", "T"}, {"html_url", "u"}}, std::nullopt},
      {{{"number", -1}, {"title", "T"}, {"html_url", "u"}}, std::nullopt},
      {{{"number", 1.5}, {"title", "T"}, {"html_url", "u"}}, std::nullopt},
      {{{"number", 1}, {"title", 5}, {"html_url", "u"}}, std::nullopt},
      {{{"number", 1}, {"title", "T"}}, std::nullopt},
      {json::array(), std::nullopt},
  };
  for (const auto& c : pulls) {
    auto pull = github_pull_from_json(c.value);
    EXPECT_EQ(pull ? std::optional(nlohmann::ordered_json(*pull).dump()) : std::nullopt, c.shown) << c.value.dump();
  }
  struct CheckCase {
    json value;
    std::optional<std::string> shown;
  } checks[] = {
      {{{"name", "CI"}, {"html_url", "u"}, {"head_branch", "main"}, {"conclusion", "success"}, {"status", "completed"}},
       R"({"name":"CI","branch":"main","state":"success","url":"u"})"},
      {{{"name", "CI"}, {"html_url", "u"}, {"conclusion", nullptr}, {"status", "in_progress"}},
       R"({"name":"CI","branch":"","state":"in_progress","url":"u"})"},
      {{{"name", "CI"}, {"html_url", "u"}}, R"({"name":"CI","branch":"","state":"unknown","url":"u"})"},
      {{{"name", "CI"}}, std::nullopt},
      {{{"html_url", "u"}}, std::nullopt},
  };
  for (const auto& c : checks) {
    auto check = github_check_from_json(c.value);
    EXPECT_EQ(check ? std::optional(nlohmann::ordered_json(*check).dump()) : std::nullopt, c.shown) << c.value.dump();
  }
}

TEST(GitHubOverview, AgainstTheFake) {
  REQUIRE_KEYRING();
  testing::CredentialPrefix prefix("overview");
  FakeGitHub fake;
  const std::string remote = "git@github.com:team-one/site.web.git";
  // Another host gives nothing, even before any token is looked at.
  EXPECT_EQ(github_overview_of(std::string("https://gitlab.com/o/r")).value(), std::nullopt);
  EXPECT_EQ(github_overview_of(std::nullopt).value(), std::nullopt);
  EXPECT_EQ(github_overview_of(remote).error().message(), "invalid input: GitHub is not connected");

  ASSERT_TRUE(credential_save(kGitHubTokenName, "tok-9"));
  fake.script({
      {"GET /repos/team-one/site.web/pulls", ok(json::array({{{"number", 1}, {"title", "P"}, {"html_url", "p1"}}, 5}))},
      {"GET /repos/team-one/site.web/issues",
       ok(json::array({{{"number", 1}, {"title", "P"}, {"html_url", "p1"}, {"pull_request", nullptr}},
                       {{"number", 2}, {"title", "I"}, {"html_url", "i2"}, {"user", {{"login", "bo"}}}}}))},
      {"GET /repos/team-one/site.web/actions/runs", status(500)},
  });
  auto overview = github_overview_of(remote);
  ASSERT_TRUE(overview) << overview.error().message();
  ASSERT_TRUE(*overview);
  EXPECT_EQ(nlohmann::ordered_json(**overview).dump(),
            R"({"owner":"team-one","repo":"site.web","url":"https://github.com/team-one/site.web",)"
            R"("pulls":[{"number":1,"title":"P","url":"p1","author":"","draft":false}],)"
            R"("issues":[{"number":2,"title":"I","url":"i2","author":"bo","draft":false}],"checks":[]})");
  auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["path"], "/repos/team-one/site.web/pulls?state=open&per_page=30");
  EXPECT_EQ(requests[1]["path"], "/repos/team-one/site.web/issues?state=open&per_page=30");
  EXPECT_EQ(requests[2]["path"], "/repos/team-one/site.web/actions/runs?per_page=5");

  // The pull-request request decides the command's failure.
  for (auto [code, text] : {std::pair{404, "GitHub answered 404"},
                            std::pair{401, "GitHub no longer accepts this connection. Connect again."}}) {
    fake.script({{"GET /repos/team-one/site.web/pulls", status(code)}});
    auto failed = github_overview_of(remote);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), std::string("invalid input: ") + text);
  }
  ASSERT_TRUE(credential_delete(kGitHubTokenName));
}

TEST(GitHubConnection, LoginProblemReposAndDisconnect) {
  REQUIRE_KEYRING();
  testing::CredentialPrefix prefix("connection");
  FakeGitHub fake;
  auto shown = [](const GitHubConnection& c) { return nlohmann::ordered_json(c).dump(); };
  EXPECT_EQ(shown(github_user_login(true)), R"({"configured":true,"connected":false,"login":null,"problem":null})");
  EXPECT_EQ(github_repos().error(), "GitHub is not connected");

  ASSERT_TRUE(credential_save(kGitHubTokenName, "tok-c"));
  fake.script({{"GET /user", ok({{"login", "octo"}})}});
  EXPECT_EQ(shown(github_user_login(false)), R"({"configured":false,"connected":true,"login":"octo","problem":null})");
  fake.script({{"GET /user", status(401)}});
  EXPECT_EQ(shown(github_user_login(true)),
            R"({"configured":true,"connected":true,"login":null,)"
            R"("problem":"GitHub no longer accepts this connection. Connect again."})");

  json many = json::array();
  many.push_back({{"full_name", "a/one"}, {"html_url", "u1"}, {"description", "d"}, {"private", true}});
  many.push_back({{"full_name", "a/no-url"}});
  many.push_back({{"full_name", "a/two"}, {"html_url", "u2"}, {"description", nullptr}});
  for (int i = 0; i < 150; ++i) many.push_back({{"full_name", "a/r" + std::to_string(i)}, {"html_url", "u"}});
  fake.script({{"GET /user/repos", ok(many)}});
  auto repos = github_repos();
  ASSERT_TRUE(repos) << repos.error();
  ASSERT_EQ(repos->size(), 100u);
  EXPECT_EQ(nlohmann::ordered_json((*repos)[0]).dump(), R"({"fullName":"a/one","description":"d","private":true,"url":"u1"})");
  EXPECT_EQ(nlohmann::ordered_json((*repos)[1]).dump(), R"({"fullName":"a/two","description":null,"private":false,"url":"u2"})");
  EXPECT_EQ(repos->back().full_name, "a/r97");
  EXPECT_EQ(fake.requests().back()["path"],
            "/user/repos?per_page=100&sort=pushed&affiliation=owner,collaborator,organization_member");
  fake.script({{"GET /user/repos", ok({{"not", "a list"}})}});
  EXPECT_TRUE(github_repos().value().empty());

  ASSERT_TRUE(github_disconnect());
  EXPECT_EQ(stored_github_token(), std::nullopt);
  EXPECT_TRUE(github_disconnect());  // nothing stored counts as deleted
}

TEST(GitHubConnection, DisconnectReportsAFailedDelete) {
  if (std::getenv("ZUVO_GITHUB_DISCONNECT_CHILD")) {
    // In the child, without a reachable keyring: say what disconnecting answered.
    auto deleted = github_disconnect();
    std::printf("CHILD disconnect: %s\n", deleted ? "ok" : deleted.error().message().c_str());
    return;
  }
  std::string command = fmt::format(
      "ZUVO_GITHUB_DISCONNECT_CHILD=1 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus /proc/{}/exe "
      "--gtest_filter=GitHubConnection.DisconnectReportsAFailedDelete 2>&1",
      ::getpid());
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  EXPECT_NE(output.find("CHILD disconnect: the keyring (Secret Service) could not delete the value"), std::string::npos)
      << output;
}

}  // namespace
}  // namespace zuvo::github
