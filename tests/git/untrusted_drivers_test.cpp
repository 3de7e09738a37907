// Drivers a repository configures for itself, under names git's "-c" cannot spell (an "=" in the
// name) or that need care (dots, mixed case), never run in a folder that is not trusted: not the
// filter, merge and textconv drivers, and not any other key that names a program.
#include <functional>

#include "git/runner.hpp"
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::WorktreeTest;

// Driver name and the file suffix whose attributes name it.
const std::vector<std::pair<std::string, std::string>> kDrivers = {
    {"x=y", "eq"}, {"a.b", "dot"}, {"MiXed", "mx"}, {"p=q.r", "pq"}};

struct UntrustedDrivers : WorktreeTest {
  fs::path marks = g.dir / "marks";
  fs::path marker = g.dir / "mark.sh";

  void SetUp() override {
    WorktreeTest::SetUp();
    // Records its first argument, then passes its input (or the file it is given) through.
    put(marker, "#!/bin/sh\necho \"$1\" >> '" + marks.string() + "'\nshift\nexec cat \"$@\"\n");
    fs::permissions(marker, fs::perms::owner_all);
    std::string attributes, config;
    for (const auto& [name, suffix] : kDrivers) {
      attributes += "*." + suffix + " filter=" + name + " merge=" + name + " diff=" + name + "\n";
      auto mark = [&](const std::string& what) { return "'" + marker.string() + " " + what + "-" + name + "'"; };
      config += "git config 'filter." + name + ".clean' " + mark("clean") + " && ";
      config += "git config 'filter." + name + ".smudge' " + mark("smudge") + " && ";
      config += "git config 'filter." + name + ".required' true && ";
      config += "git config 'merge." + name + ".driver' \"'" + marker.string() + "' merge-" + name + " %A\" && ";
      config += "git config 'diff." + name + ".textconv' " + mark("textconv") + " && ";
      put(repo / ("file." + suffix), "one\ntwo\nthree\nfour\nfive\n");
    }
    put(repo / ".gitattributes", attributes + "*.proc filter=only=process\n");
    put(repo / "file.proc", "process\n");
    // The drivers are configured once the files are committed, so that setting up runs none.
    must(repo, "git add -A && git commit -qm drivers && git push -q origin main");
    // The process driver stands in for clean and smudge when set; one driver has only that.
    must(repo, config + "git config 'filter.only=process.process' " + mark_process());
    ASSERT_TRUE(g.run("workspace_trust_set", {{"trusted", false}}).ok);
  }

  std::string mark_process() const { return "'" + marker.string() + " process-only=process'"; }

  std::string ran() const { return fs::exists(marks) ? testing::slurp(marks) : ""; }

  void edit_all(const fs::path& folder, const std::string& line) {
    for (const auto& [name, suffix] : kDrivers) {
      put(folder / ("file." + suffix), "one\ntwo\nthree\nfour\nfive\n" + line + "\n");
    }
    put(folder / "file.proc", "process " + line + "\n");
  }
};

TEST_F(UntrustedDrivers, NoDriverRunsInAnyCommandOfAnUntrustedFolder) {
  struct Step {
    std::string command;
    std::function<nlohmann::json()> args;
  };
  nlohmann::json a, b;
  std::string mission;
  auto id = [](const nlohmann::json& w) { return nlohmann::json{{"id", w["id"]}}; };
  const std::vector<Step> steps = {
      {"worktree_create", [&] { return nlohmann::json{{"missionId", nullptr}, {"owner", "A"}, {"objective", nullptr},
                                                        {"allowUncommitted", false}}; }},
      {"worktree_create", [&] { return nlohmann::json{{"missionId", mission}, {"owner", "B"}, {"objective", nullptr},
                                                        {"allowUncommitted", false}}; }},
      {"worktree_diff", [&] { return id(a); }},
      {"worktree_collect", [&] { return id(a); }},
      {"worktree_collect", [&] { return id(b); }},
      {"worktree_list", [&] { return nlohmann::json::object(); }},
      {"worktree_conflicts", [&] { return nlohmann::json{{"missionId", mission}}; }},
      {"worktree_integrate", [&] { return nlohmann::json{{"missionId", mission}, {"ids", {a["id"], b["id"]}}}; }},
      {"git_status", [&] { return nlohmann::json::object(); }},
      {"git_diff_text", [&] { return nlohmann::json{{"staged", false}, {"repoRoot", nullptr}}; }},
      {"git_stage", [&] {
         nlohmann::json paths = nlohmann::json::array();
         for (const auto& [name, suffix] : kDrivers) paths.push_back(r + "/file." + suffix);
         paths.push_back(r + "/file.proc");
         return nlohmann::json{{"paths", paths}};
       }},
      {"git_diff_text", [&] { return nlohmann::json{{"staged", true}, {"repoRoot", nullptr}}; }},
  };
  for (const auto& step : steps) {
    auto answer = g.run(step.command, step.args());
    EXPECT_TRUE(answer.ok) << step.command << ": " << answer.value.dump();
    EXPECT_EQ(ran(), "") << step.command;
    if (step.command == "worktree_create" && answer.ok) {
      // Both sides change every driven file, so integrating them merges each one.
      bool first = a.is_null();
      (first ? a : b) = answer.value;
      mission = answer.value["missionId"];
      edit_all(answer.value["path"].get<std::string>(), first ? "from a" : "from b");
    }
    if (step.command == "worktree_integrate") edit_all(repo, "from the user");
  }
}

// Every key git documents as naming a program, set by the repository to a marker, reads back as a
// harmless value in an untrusted run.
TEST_F(UntrustedDrivers, EveryProgramKeyIsOverriddenInUntrustedRuns) {
  const std::string evil = marker.string() + " key";
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"core.fsmonitor", "false"},
      {"core.hooksPath", "/dev/null"},
      {"core.sshCommand", "false"},
      {"core.askPass", ""},
      {"core.editor", ":"},
      {"core.pager", "cat"},
      {"sequence.editor", ":"},
      {"credential.helper", ""},
      {"gpg.program", "false"},
      {"gpg.openpgp.program", "false"},
      {"gpg.x509.program", "false"},
      {"gpg.ssh.program", "false"},
      {"gpg.ssh.defaultKeyCommand", "false"},
      {"commit.gpgSign", "false"},
      {"tag.gpgSign", "false"},
      {"merge.verifySignatures", "false"},
      {"log.showSignature", "false"},
      {"protocol.allow", "never"},
      {"protocol.ext.allow", "never"},
      {"protocol.file.allow", "never"},
      {"protocol.A=B.allow", "never"},
      {"filter.x=y.clean", ""},
      {"filter.x=y.smudge", ""},
      {"filter.x=y.process", ""},
      {"filter.x=y.required", "false"},
      {"merge.x=y.driver", "git merge-file --marker-size=%L %A %O %B"},
      {"remote.o=x.uploadpack", "git-upload-pack"},
      {"remote.o=x.receivepack", "git-receive-pack"},
  };
  std::string config;
  for (const auto& [key, safe] : keys) config += "git config '" + key + "' '" + evil + "' && ";
  must(repo, config + "true");
  for (const auto& [key, safe] : keys) {
    const std::vector<std::string> args = {"config", "--get", key};
    auto trusted = run_git(repo, args, RepoTrust::Trusted);
    ASSERT_TRUE(trusted) << key;
    EXPECT_EQ(trusted->stdout_bytes, evil + "\n") << key;
    auto untrusted = run_git(repo, args, RepoTrust::Untrusted);
    ASSERT_TRUE(untrusted) << key;
    EXPECT_EQ(untrusted->stdout_bytes, safe + "\n") << key;
  }
}

// A work tree the configuration moves out of the folder is not read while untrusted.
TEST_F(UntrustedDrivers, WorkTreeMovedOutsideTheFolderIsRefused) {
  auto outside = g.dir / "outside";
  put(outside / "secret.txt", "outside\n");
  const std::string refusal =
      "git: Trust this folder to use its git settings: its configuration points the work tree at another "
      "folder (" + outside.string() + ").";
  for (const auto& value : {outside.string(), std::string("../../outside")}) {
    must(repo, "git config core.worktree '" + value + "'");
    for (const std::string command : {"git_status", "git_diff_text"}) {
      nlohmann::json args = command == "git_status" ? nlohmann::json::object()
                                                    : nlohmann::json{{"staged", false}, {"repoRoot", nullptr}};
      auto answer = g.run(command, args);
      EXPECT_FALSE(answer.ok) << command << " " << value << ": " << answer.value.dump();
      EXPECT_EQ(message(answer), refusal) << command << " " << value;
    }
  }
  // Pointing at the folder itself is what git would do anyway.
  must(repo, "git config core.worktree '" + r + "'");
  EXPECT_TRUE(g.run("git_status").ok);
}

}  // namespace
}  // namespace zuvo::git
