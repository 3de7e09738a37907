// Which addresses the GitHub code takes: the test overrides of its two hosts, the remotes that name
// a GitHub repository, and the client id in the build's configuration text.
#include <gtest/gtest.h>

#include "github/client_id.hpp"
#include "github/endpoints.hpp"
#include "github/repo_url.hpp"
#include "support/scoped_env.hpp"

namespace zuvo::github {
namespace {

TEST(GitHubEndpoints, OverridesOnlyHttpsOrLoopbackHttp) {
  struct Case {
    std::string value;
    std::optional<std::string> taken;
  } cases[] = {
      {"https://ghe.example.com/api/v3/", "https://ghe.example.com/api/v3"},
      {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
      {"http://localhost:9/", "http://localhost:9"},
      {"http://localhost", "http://localhost"},
      {"http://example.com", std::nullopt},
      {"http://127.0.0.1.evil.example", std::nullopt},
      {"http://localhost.evil.example:80", std::nullopt},
      {"http://127.0.0.1:80x", std::nullopt},
      {"http://user@127.0.0.1:80", std::nullopt},
      {"https://evil.example@127.0.0.1", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"https://a b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(accepted_base_override(c.value), c.taken) << c.value;
}

TEST(GitHubEndpoints, ReadPerRequestAndRefusedValuesFallBack) {
  {
    testing::ScopedEnvVar api("ZUVO_GITHUB_API_URL", "http://127.0.0.1:1234/");
    testing::ScopedEnvVar web("ZUVO_GITHUB_WEB_URL", "http://example.com");
    EXPECT_EQ(api_base(), "http://127.0.0.1:1234");
    EXPECT_EQ(web_base(), "https://github.com");
  }
  testing::ScopedEnvVar api("ZUVO_GITHUB_API_URL", nullptr);
  EXPECT_EQ(api_base(), "https://api.github.com");
}

TEST(GitHubRepoFromUrl, AcceptedFormsAndRefusals) {
  struct Case {
    std::string address;
    std::optional<RepoName> name;
  } cases[] = {
      {"https://github.com/team-one/site.web", RepoName{"team-one", "site.web"}},
      {"https://github.com/team-one/site.web.git", RepoName{"team-one", "site.web"}},
      {"https://github.com/team-one/site.web.git/", RepoName{"team-one", "site.web"}},
      {"git@github.com:team-one/site.web.git", RepoName{"team-one", "site.web"}},
      {"  http://github.com/o/r \n", RepoName{"o", "r"}},
      {"ssh://git@github.com/o/r.git", RepoName{"o", "r"}},
      {"https://user@github.com/o/r", RepoName{"o", "r"}},
      {"https://x-access-token:abc@github.com/o/r.git", RepoName{"o", "r"}},
      {"https://@github.com/o/r", RepoName{"o", "r"}},
      // A user part holding "/" is a path on another host.
      {"https://evil.example/@github.com/o/r", std::nullopt},
      {"https://evil.example/x@github.com/o/r", std::nullopt},
      {"https://github.com/team-one/site/tree/main", std::nullopt},
      {"https://github.com/team-one", std::nullopt},
      {"https://github.com//r", std::nullopt},
      {"https://GitHub.com/o/r", std::nullopt},
      {"ssh://git@github.com:22/o/r.git", std::nullopt},
      {"https://gitlab.com/o/r", std::nullopt},
      {"https://github.com.evil.example/o/r", std::nullopt},
      {"https://github.com/o/r%20x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(github_repo_from_url(c.address), c.name) << c.address;
}

TEST(GitHubClientId, ReadFromTheConfigurationText) {
  struct Case {
    std::string text;
    std::string id;
  } cases[] = {
      {R"({"githubClientId": "Iv1.abc"})", "Iv1.abc"},
      {R"({"other": {"githubClientId": "inner"}, "githubClientId": " x "})", " x "},
      {R"({"githubClientId": null})", ""},
      {R"({})", ""},
      {R"({"githubClientId": "a", "githubClientId": "b"})", ""},
      {R"({"githubClientId": 5})", ""},
      {R"(["githubClientId"])", ""},
      {R"({"githubClientId": "a")", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(client_id_from_config(c.text), c.id) << c.text;
  EXPECT_FALSE(client_id_configured(""));
  EXPECT_FALSE(client_id_configured(" \t "));
  EXPECT_TRUE(client_id_configured(" x "));
  // The test build carries a dummy, so the sign-in can run against the fake.
  EXPECT_TRUE(client_id_configured(github_client_id()));
}

}  // namespace
}  // namespace zuvo::github
