/*
 * Checks the table of known agents and the search that finds their programs on disk. The table
 * tests pin its order, its exact lookup and the ties between optional fields of a row. The search
 * tests set PATH, HOME and both spellings of the npm prefix variable before they ask for the
 * folder list, because that list is built from the environment. The last test joins the two
 * halves: it looks up rows by id and searches for their programs in folders made for the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "agents/catalogue.hpp"
#include "agents/program_search.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::agents {
namespace {

using testing::ScopedEnvVar;
using testing::TempFolder;
namespace fs = std::filesystem;

TEST(AgentCatalogue, LookupIsExactAndKeepsCatalogueOrder) {
  auto rows = agent_catalogue();
  ASSERT_EQ(rows.size(), 7u);
  std::vector<std::string_view> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"claude", "codex", "gemini", "cursor-agent", "opencode", "copilot",
                                                "aider"}));
  // Compares addresses, not contents: the lookup must return a pointer into the table itself, here
  // its fourth row.
  EXPECT_EQ(agent_catalogue_get("cursor-agent"), &rows[3]);
  EXPECT_EQ(agent_catalogue_get("claude")->name, "Claude Code");
  // Case, surrounding spaces and a trailing newline each make a miss; nothing is trimmed or
  // folded.
  for (auto miss : {"Claude", " claude", "claude ", "", "codex\n"}) {
    EXPECT_EQ(agent_catalogue_get(miss), nullptr) << miss;
  }
}

// The rules other parts rely on when they read a row.
TEST(AgentCatalogue, RowsAreInternallyConsistent) {
  std::set<std::string_view> names;
  for (const auto& row : agent_catalogue()) {
    SCOPED_TRACE(row.id);
    // insert reports false for a name that is already in the set, so two rows with one display
    // name fail here.
    EXPECT_TRUE(names.insert(row.name).second);
    // Holds in both directions: a flag without Flag mode fails, and so does Flag mode without a
    // flag.
    EXPECT_EQ(row.prompt_flag.has_value(), row.prompt_mode == PromptMode::Flag);
    EXPECT_FALSE(row.binaries.empty());
    EXPECT_FALSE(row.install_hint.empty());
    if (row.effort_prefix) {
      for (auto value : row.efforts) EXPECT_FALSE(value.empty());
    }
    if (row.mode_args) {
      for (const auto& args : *row.mode_args) EXPECT_FALSE(args.empty());
    }
    EXPECT_FALSE(row.plan_note && !row.mode_args) << "a plan note without mode arguments is never shown";
  }
  const auto& codex = *agent_catalogue_get("codex");
  ASSERT_TRUE(codex.mode_args);
  auto manual = (*codex.mode_args)[index_of(AgentMode::Manual)];
  auto plan = (*codex.mode_args)[index_of(AgentMode::Plan)];
  // The form with four iterators also compares lengths. Codex takes the same arguments in both
  // modes, so its arguments alone do not tell Plan from Manual.
  EXPECT_TRUE(std::equal(manual.begin(), manual.end(), plan.begin(), plan.end()));
  ASSERT_TRUE(codex.help_args);
  EXPECT_EQ(codex.help_args->size(), 2u);
  EXPECT_EQ((*codex.help_args)[1][0], "resume");
}

TEST(AgentCatalogue, ModeAndEffortNamesRoundTrip) {
  for (auto mode : kAgentModes) EXPECT_EQ(agent_mode_from_name(agent_mode_name(mode)), mode);
  for (auto effort : kReasoningEfforts) EXPECT_EQ(reasoning_effort_from_name(reasoning_effort_name(effort)), effort);
  EXPECT_EQ(agent_mode_name(AgentMode::EditAuto), "editAuto");
  // The chat tests see "acceptEdits" as the value passed to Claude for editAuto; it is not itself
  // a mode name.
  EXPECT_FALSE(agent_mode_from_name("acceptEdits"));
  EXPECT_FALSE(reasoning_effort_from_name("High"));
}

void make_program(const fs::path& path, mode_t mode = 0755) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), mode);
}

TEST(AgentProgramSearch, FoldersFollowPathThenHomeThenNpmPrefix) {
  // The empty entry between the two colons stands for the current folder and must come out as ".",
  // in its place.
  ScopedEnvVar path("PATH", "/opt/a::/opt/b");
  ScopedEnvVar home("HOME", "/home/ann");
  ScopedEnvVar prefix("npm_config_prefix", "/opt/npm");
  ScopedEnvVar upper_prefix("NPM_CONFIG_PREFIX", nullptr);
  std::vector<fs::path> expected = {"/opt/a",
                                    ".",
                                    "/opt/b",
                                    "/home/ann/.local/bin",
                                    "/home/ann/.cargo/bin",
                                    "/home/ann/.bun/bin",
                                    "/opt/npm/bin",
                                    "/home/ann/.npm-global/bin",
                                    "/home/ann/.opencode/bin",
                                    "/home/ann/.claude/local",
                                    "/usr/local/bin"};
  EXPECT_EQ(agent_search_dirs(), expected);
}

TEST(AgentProgramSearch, MissingVariablesOnlyDropTheirFolders) {
  ScopedEnvVar path("PATH", nullptr);
  ScopedEnvVar home("HOME", nullptr);
  ScopedEnvVar prefix("npm_config_prefix", nullptr);
  ScopedEnvVar upper_prefix("NPM_CONFIG_PREFIX", nullptr);
  EXPECT_EQ(agent_search_dirs(), std::vector<fs::path>{"/usr/local/bin"});
  EXPECT_FALSE(home_folder());
  // An empty HOME counts as a missing one; otherwise folders such as "/.local/bin" would join the
  // list.
  ScopedEnvVar empty_home("HOME", "");
  EXPECT_FALSE(home_folder());
  EXPECT_EQ(agent_search_dirs(), std::vector<fs::path>{"/usr/local/bin"});
}

TEST(AgentProgramSearch, FindsTheFirstExecutableInFolderOrder) {
  TempFolder root;
  auto early = root / "early";
  auto late = root / "late";
  make_program(early / "codex", 0644);  // not executable: does not count
  make_program(late / "codex");
  fs::create_directories(early / "claude");  // a folder of that name does not count
  make_program(late / "claude");
  std::vector<fs::path> dirs = {early, late};
  EXPECT_EQ(find_agent_program(*agent_catalogue_get("codex"), dirs), late / "codex");
  EXPECT_EQ(find_agent_program(*agent_catalogue_get("claude"), dirs), late / "claude");
  EXPECT_FALSE(find_agent_program(*agent_catalogue_get("gemini"), dirs));

  // Found under the home folder with a PATH that lacks it, as from a desktop start.
  make_program(root / "home/.local/bin/gemini");
  // The early folder holds no gemini, so the match must come from HOME. Home folders are listed
  // before /usr/local/bin, so a gemini installed on the machine there does not win.
  ScopedEnvVar path("PATH", early.c_str());
  ScopedEnvVar home("HOME", (root / "home").c_str());
  EXPECT_EQ(find_agent_program(*agent_catalogue_get("gemini"), agent_search_dirs()), root / "home/.local/bin/gemini");
}

}  // namespace
}  // namespace zuvo::agents
