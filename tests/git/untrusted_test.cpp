/*
 * Runs the app's git commands on a repository whose settings and hook name programs that leave
 * marker files, once as a trusted folder and once as an untrusted one. The trusted pass shows that
 * the markers do appear, which gives their absence in the other pass its meaning. Within a pass
 * the commands share one repository and one marker folder, so their order counts. The last test
 * needs no repository: it hands a literal configuration listing to the functions that work out the
 * overrides.
 */
#include <gtest/gtest.h>

#include "git/untrusted.hpp"
#include "git_app.hpp"

namespace zuvo::git {
namespace {

// A repository whose own configuration names a program for each way git can be made to run one;
// every program leaves a marker file behind.
struct Hostile {
  testing::GitApp g;
  fs::path repo = g.dir / "repo";
  fs::path marks = g.dir / "marks";
  std::string r = repo.string();

  // The files are committed before any program is configured, so the setup commit leaves no
  // marker. The edits come after it, so that diff, stage and discard have changes to work on.
  explicit Hostile(bool trusted) {
    fs::create_directories(marks);
    testing::make_repo(repo);
    put(repo / ".gitattributes", "*.f filter=evil\n*.tc diff=conv\n*.ext diff=ext\n");
    put(repo / "file.f", "filtered\n");
    put(repo / "file.tc", "converted\n");
    put(repo / "file.ext", "external\n");
    must(repo, "git add . && git commit -qm files");
    // Gives a shell command, used both as a line in the scripts and as the first half of the
    // filter commands.
    auto mark = [&](const std::string& name) { return "touch " + (marks / name).string(); };
    // Exiting with 1 makes git fall back to its own scan of the files, so status still succeeds.
    put(repo / "fsmonitor.sh", "#!/bin/sh\n" + mark("fsmonitor") + "\nexit 1\n");
    // The failing exit makes a signed commit fail, but only after the pre-commit hook has run, so
    // both markers are left.
    put(repo / "gpg.sh", "#!/bin/sh\n" + mark("gpg") + "\nexit 1\n");
    put(repo / "extdiff.sh", "#!/bin/sh\n" + mark("extdiff") + "\n");
    put(repo / ".git/hooks/pre-commit", "#!/bin/sh\n" + mark("hook") + "\n");
    // Git skips a hook that is not executable, which would leave the trusted pass without its
    // marker.
    for (auto script : {"fsmonitor.sh", "gpg.sh", "extdiff.sh", ".git/hooks/pre-commit"}) {
      fs::permissions(repo / script, fs::perms::owner_all);
    }
    // The "; cat" passes the content through after the marker is made, so the required filter
    // succeeds. The update-ref supplies origin/main without contacting a remote.
    must(repo, "git config core.fsmonitor " + r + "/fsmonitor.sh && git config commit.gpgSign true && "
               "git config gpg.program " + r + "/gpg.sh && git config diff.external " + r + "/extdiff.sh && "
               "git config diff.ext.command " + r + "/extdiff.sh && "
               "git config filter.evil.clean '" + mark("clean") + "; cat' && "
               "git config filter.evil.smudge '" + mark("smudge") + "; cat' && git config filter.evil.required true && "
               "git config diff.conv.textconv '" + mark("textconv") + "; cat' && "
               "git config remote.origin.url ../remote.git && git config branch.main.remote origin && "
               "git config branch.main.merge refs/heads/main && git update-ref refs/remotes/origin/main HEAD");
    put(repo / "file.f", "filtered, changed\n");
    put(repo / "file.tc", "converted, changed\n");
    put(repo / "file.ext", "external, changed\n");
    g.open({repo}, trusted);
  }

  // Markers are not removed between steps, so true means the program ran at some point since
  // setup.
  bool marked(const std::string& name) { return fs::exists(marks / name); }
};

struct Step {
  std::string command;
  nlohmann::json args;
  std::vector<std::string> marks;  // what the repository's programs leave when they may run
};

// git_stage comes before git_commit, which needs something staged. An empty marker list means that
// only the command's success is checked.
std::vector<Step> steps(const std::string& r) {
  return {
      {"git_status", nlohmann::json::object(), {"fsmonitor"}},
      {"git_diff_text", {{"staged", false}, {"repoRoot", nullptr}}, {"textconv"}},
      {"git_stage", {{"paths", {r + "/file.f"}}}, {"clean"}},
      {"git_commit", {{"repoRoot", r}, {"message", "m"}, {"amend", false}}, {"hook", "gpg"}},
      {"git_discard", {{"tracked", {r + "/file.tc"}}, {"untracked", nlohmann::json::array()}}, {}},
      {"git_show", {{"path", r + "/file.tc"}, {"rev", "HEAD"}}, {}},
  };
}

TEST(Untrusted, TheRepositorysProgramsRunOnlyWhenTrusted) {
  for (bool trusted : {true, false}) {
    // A new repository for each pass, so no marker carries over from the trusted one.
    Hostile h(trusted);
    for (const auto& step : steps(h.r)) {
      auto answer = h.g.run(step.command, step.args);
      // Signing fails on purpose where it may run; everything else succeeds.
      if (!(trusted && step.command == "git_commit")) {
        EXPECT_TRUE(answer.ok) << step.command << ": " << message(answer);
      }
      for (const auto& mark : step.marks) EXPECT_EQ(h.marked(mark), trusted) << step.command << " " << mark;
    }
    // The smudge filter runs when the work tree gets a filtered file back.
    put(h.repo / "file.f", "changed again\n");
    // In the untrusted pass the commit succeeded and left file.f unchanged, so the edit just above
    // gives the discard something to restore.
    auto answer = h.g.run("git_discard", {{"tracked", {h.r + "/file.f"}}, {"untracked", nlohmann::json::array()}});
    EXPECT_TRUE(answer.ok) << message(answer);
    EXPECT_EQ(h.marked("smudge"), trusted);
    // An external diff never runs: diffs always ask for none.
    EXPECT_FALSE(h.marked("extdiff"));
    if (!trusted) {
      for (auto command : {"git_push", "git_pull"}) {
        EXPECT_EQ(message(h.g.run(command, {{"repoRoot", h.r}})),
                  "git: Trust this folder to push and pull: they hand over your GitHub sign-in and run the "
                  "repository's own remote settings.")
            << command;
      }
      // The refusal must leave no git.push entry in the audit.
      EXPECT_TRUE(h.g.audit("git.push").empty());
    }
  }
}

TEST(Untrusted, OverridesSwitchEachNamedDriverOff) {
  using namespace std::string_literals;
  // Each entry is a key, a newline and a value, ended by NUL; "filter.x" has no value. A driver's
  // name is what lies between the first and last dot, so filter.a.b.process names "a.b", while
  // filter.x and merge.conflictstyle name none. lfs occurs twice but is listed once, and of the
  // two core.worktree values the later, /b, counts.
  const auto entries = "filter.lfs.clean\ngit-lfs clean\0filter.lfs.smudge\nx\0filter.a.b.process\ny\0filter.x\0"
                       "other.y.z\nv\0merge.x=y.driver\nrun\0merge.conflictstyle\ndiff3\0core.worktree\n/a\0"
                       "core.worktree\n/b\0"s;
  EXPECT_EQ(config_subsections(entries, "filter"), (std::vector<std::string>{"lfs", "a.b"}));
  EXPECT_EQ(config_subsections(entries, "merge"), (std::vector<std::string>{"x=y"}));
  EXPECT_EQ(config_value(entries, "core.worktree"), "/b");
  EXPECT_EQ(config_value(entries, "core.bare"), std::nullopt);
  auto overrides = untrusted_overrides(entries);
  // The listing has only process for a.b, yet its clean is overridden too: one key is enough for a
  // driver's other keys to be covered. The merge driver gets a working git merge-file command
  // instead of an empty value.
  for (auto [key, value] : std::initializer_list<std::pair<std::string, std::string>>{
           {"core.fsmonitor", "false"}, {"core.hooksPath", "/dev/null"}, {"commit.gpgSign", "false"},
           {"filter.lfs.clean", ""}, {"filter.lfs.smudge", ""}, {"filter.lfs.process", ""},
           {"filter.lfs.required", "false"}, {"filter.a.b.clean", ""},
           {"merge.x=y.driver", "git merge-file --marker-size=%L %A %O %B"}}) {
    auto at = std::find_if(overrides.begin(), overrides.end(), [&](const auto& o) { return o.key == key; });
    // Stops here when the key is missing, since the next line reads through the iterator.
    ASSERT_NE(at, overrides.end()) << key;
    EXPECT_EQ(at->value, value) << key;
  }
}

}  // namespace
}  // namespace zuvo::git
