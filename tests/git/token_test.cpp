// The stored GitHub token reaches git only through the child's environment, read by a one-off
// credential helper; a recording `git` first on PATH shows what every git child received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "db/credentials.hpp"
#include "git_app.hpp"
#include "platform/program_lookup.hpp"

namespace zuvo::git {
namespace {

using testing::slurp;

constexpr std::string_view kToken = "ghu_SeCrEt0123456789token";

struct TokenRun : ::testing::Test {
  testing::GitApp g;
  fs::path repo = g.dir / "repo";
  fs::path bin = g.dir / "bin";
  fs::path record = g.dir / "record.log";
  std::optional<testing::ScopedEnvVar> prefix;
  std::optional<testing::ScopedEnvVar> path;

  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus";
    prefix.emplace("ZUVO_CREDENTIAL_PREFIX", fmt::format("zuvo-test-{}-token", ::getpid()).c_str());
    ASSERT_TRUE(credential_save("github-token", kToken));
    testing::make_repo(repo);
    auto real = platform::find_on_path("git");
    ASSERT_TRUE(real);
    fs::create_directories(bin);
    // Logs each call's arguments and whether the token variable is set; for push and pull it asks
    // the real `git credential fill` what the helper in its arguments answers, then fails as GitHub
    // does for a refused sign-in.
    testing::put(bin / "git", fmt::format(R"(#!/bin/sh
log={log}
{{ printf 'call'; for a in "$@"; do printf ' [%s]' "$a"; done; printf '\n'
  if [ -n "${{ZUVO_GITHUB_TOKEN+x}}" ]; then echo "token-set"; fi; }} >> "$log"
case " $* " in *" push "*|*" pull "*)
  n=$#
  sub=""
  for a in "$@"; do
    if [ -z "$sub" ]; then case "$a" in push|pull) sub=$a;; *) set -- "$@" "$a";; esac; fi
  done
  shift $n
  answer=$(printf 'protocol=https\nhost=github.com\npath=o/r.git\n\n' | {real} "$@" credential fill 2>/dev/null)
  case "$answer" in *"password=$ZUVO_GITHUB_TOKEN"*) [ -n "$ZUVO_GITHUB_TOKEN" ] && echo "fill-gives-token" >> "$log";; esac
  echo "fatal: Authentication failed for 'https://github.com/o/r.git/'" >&2
  exit 128;;
esac
exec {real} "$@"
)", fmt::arg("log", record.string()), fmt::arg("real", real->string())));
    fs::permissions(bin / "git", fs::perms::owner_all);
    path.emplace("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str());
  }
  void TearDown() override {
    if (prefix) (void)credential_delete("github-token");
  }
};

TEST_F(TokenRun, HandedOverOnlyForAGitHubHttpsRemote) {
  struct Case {
    std::string url;
    bool token;
  };
  const std::vector<Case> cases = {
      {"https://github.com/o/r.git", true},
      {"https://example.com/o/r.git", false},
      {"HTTPS://GITHUB.COM/o/r.git", false},
      {"git@github.com:o/r.git", false},
  };
  g.open({repo});
  for (const auto& c : cases) {
    must(repo, "git remote remove origin 2>/dev/null; git remote add origin '" + c.url + "' && "
               "git config branch.main.remote origin && git config branch.main.merge refs/heads/main && "
               "git update-ref refs/remotes/origin/main HEAD");
    std::filesystem::remove(record);
    for (auto command : {"git_push", "git_pull"}) {
      auto answer = g.run(command, {{"repoRoot", repo.string()}});
      EXPECT_EQ(message(answer), "git: The remote did not accept your sign-in. Connect GitHub, or set up credentials for it.");
    }
    auto log = slurp(record);
    ASSERT_FALSE(log.empty());
    // The token is never an argument; the helper names the variable, and only the push and pull
    // children carry it.
    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    auto helper = std::string("[credential.https://github.com.helper=!f() { echo username=x-access-token; echo "
                              "\"password=$ZUVO_GITHUB_TOKEN\"; }; f]");
    std::size_t calls = 0, set = 0, with_helper = 0;
    for (std::size_t at = log.find("call"); at != std::string::npos; at = log.find("call", at + 1)) ++calls;
    for (std::size_t at = log.find("token-set"); at != std::string::npos; at = log.find("token-set", at + 1)) ++set;
    for (std::size_t at = log.find(helper); at != std::string::npos; at = log.find(helper, at + 1)) ++with_helper;
    EXPECT_GT(calls, 2u) << c.url;
    EXPECT_EQ(set, c.token ? 2u : 0u) << c.url << "\n" << log;
    EXPECT_EQ(with_helper, c.token ? 2u : 0u) << c.url;
    EXPECT_EQ(log.find("fill-gives-token") != std::string::npos, c.token) << c.url << "\n" << log;
  }
  EXPECT_EQ(std::getenv("ZUVO_GITHUB_TOKEN"), nullptr);
  // Nothing of the program's own keeps it: not the database (its folder), not the audit.
  auto rows = g.run("audit_list", {{"limit", 500}});
  EXPECT_EQ(rows.value.dump().find(kToken), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(g.app.data.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(slurp(entry.path()).find(kToken), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
}  // namespace zuvo::git
