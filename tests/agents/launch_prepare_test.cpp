// The plan a start gets: which program, folder and conversation, before anything runs.
#include <gtest/gtest.h>

#include "agent_test_support.hpp"
#include "agents/claude_conversation.hpp"
#include "agents/conversation_id.hpp"
#include "agents/launch_prepare.hpp"
#include "conversation_files.hpp"

namespace zuvo::agents {
namespace {

using testing::AgentWorld;
using zuvo::testing::ScopedEnvVar;
namespace fs = std::filesystem;

constexpr const char* kId = testing::kConversationId;
using testing::write_conversation;

LaunchRequest request_for(const std::string& agent) {
  LaunchRequest request;
  request.agent_id = agent;
  return request;
}

TEST(LaunchPrepare, ConversationDecisions) {
  AgentWorld world;
  world.app.open({world.workspace});
  zuvo::testing::TempDir config;
  ScopedEnvVar dir("CLAUDE_CONFIG_DIR", config.path().c_str());

  // Without resume a given id is ignored: Claude Code gets a fresh one, Codex none.
  auto fresh = request_for("claude");
  fresh.conversation_id = kId;
  auto plan = agent_launch_prepare(launch_context(world.state()), fresh).value();
  ASSERT_TRUE(plan.options.conversation_id);
  EXPECT_TRUE(is_conversation_id(*plan.options.conversation_id));
  EXPECT_NE(*plan.options.conversation_id, kId);
  EXPECT_EQ(plan.session_id, plan.options.conversation_id);
  EXPECT_FALSE(plan.launch_outcome);
  auto codex = request_for("codex");
  codex.conversation_id = kId;
  EXPECT_FALSE(agent_launch_prepare(launch_context(world.state()), codex).value().options.conversation_id);

  // Resume and copy of a conversation without messages: a new one, nothing resumed.
  write_conversation(config.path(), claude_project_slug(fs::canonical(world.workspace)), R"({"type":"summary"})");
  auto copy = request_for("claude");
  copy.resume = true;
  copy.fork = true;
  copy.conversation_id = kId;
  plan = agent_launch_prepare(launch_context(world.state()), copy).value();
  EXPECT_FALSE(plan.options.resume);
  EXPECT_FALSE(plan.options.fork);
  EXPECT_NE(plan.options.conversation_id, kId);
  EXPECT_EQ(plan.launch_outcome, LaunchOutcome::NewWithoutState);

  // Plain resume of it: the id names the new conversation.
  auto resume = copy;
  resume.fork = std::nullopt;
  plan = agent_launch_prepare(launch_context(world.state()), resume).value();
  EXPECT_FALSE(plan.options.resume);
  EXPECT_EQ(plan.options.conversation_id, kId);
  EXPECT_EQ(plan.launch_outcome, LaunchOutcome::SameSession);

  // With messages the resume stands; a copy gets its own id, which the plan's session follows.
  write_conversation(config.path(), "-other", R"({"type":"user"})");
  plan = agent_launch_prepare(launch_context(world.state()), resume).value();
  EXPECT_TRUE(plan.options.resume);
  EXPECT_EQ(plan.session_id, kId);
  EXPECT_EQ(plan.launch_outcome, LaunchOutcome::SameSession);
  plan = agent_launch_prepare(launch_context(world.state()), copy).value();
  EXPECT_TRUE(plan.options.resume && plan.options.fork);
  EXPECT_EQ(plan.options.conversation_id, kId);
  ASSERT_TRUE(plan.options.fork_session_id);
  EXPECT_EQ(plan.session_id, plan.options.fork_session_id);
  EXPECT_EQ(plan.launch_outcome, LaunchOutcome::NewWithHistory);

  // Codex cannot be asked about its files: the resume stands as asked.
  auto codex_resume = request_for("codex");
  codex_resume.resume = true;
  codex_resume.conversation_id = kId;
  plan = agent_launch_prepare(launch_context(world.state()), codex_resume).value();
  EXPECT_TRUE(plan.options.resume);
  EXPECT_EQ(plan.launch_outcome, LaunchOutcome::SameSession);
}

TEST(LaunchPrepare, TeammateDecidesAgentFolderOptionsAndTitle) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto ann = world.add_teammate("Ann", "", "codex", "sub", "Be brief", "gpt-5");
  auto request = request_for("claude");
  request.profile_id = ann;
  request.cwd = world.workspace.string();
  request.model = "  ";
  auto plan = agent_launch_prepare(launch_context(world.state()), request).value();
  EXPECT_EQ(plan.entry->id, "codex");
  EXPECT_EQ(plan.cwd, fs::canonical(world.workspace / "sub"));
  EXPECT_EQ(plan.title, "Ann");
  EXPECT_EQ(plan.options.name, "Ann");
  EXPECT_EQ(plan.options.brief, "Be brief");
  EXPECT_EQ(plan.options.model, "gpt-5");
  EXPECT_EQ(plan.program, world.bin / "codex");
  request.model = "o3";
  EXPECT_EQ(agent_launch_prepare(launch_context(world.state()), request).value().options.model, "o3");

  auto lost = world.add_teammate("Bo", "Tester", "claude", "gone\"dir");
  request.profile_id = lost;
  auto refused = agent_launch_prepare(launch_context(world.state()), request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(refused.error().detail(), "Bo's folder \"gone\\\"dir\" does not exist in this workspace");
}

// The preamble's budget is what 12000 characters leave after the trimmed brief and two line feeds,
// at most 6000; a one-character note needs a budget of 381, so the brief's length decides.
TEST(LaunchPrepare, MemoryPreambleBudgetAndPlacement) {
  AgentWorld world;
  world.app.open({world.workspace});
  ASSERT_TRUE(world.app.run("memory_add", {{"scope", "workspace"}, {"kind", "note"}, {"text", "x"}}).ok);
  struct Case {
    std::size_t brief_chars;
    bool written;
  } cases[] = {{11617, true}, {11618, false}, {11998, false}, {0, true}};
  for (const auto& c : cases) {
    auto name = "T" + std::to_string(c.brief_chars);
    auto teammate = world.add_teammate(name, "", "claude", "", "  " + std::string(c.brief_chars, 'b') + "\n");
    auto request = request_for("claude");
    request.profile_id = teammate;
    auto plan = agent_launch_prepare(launch_context(world.state()), request).value();
    EXPECT_EQ(plan.memory.text.has_value(), c.written) << c.brief_chars;
    EXPECT_EQ(plan.memory.left_out, c.written ? 0u : 1u) << c.brief_chars;
    if (!c.written) continue;
    ASSERT_TRUE(plan.options.brief);
    auto expected = c.brief_chars ? std::string(c.brief_chars, 'b') + "\n\n" + *plan.memory.text : *plan.memory.text;
    EXPECT_EQ(*plan.options.brief, expected);
  }

  // Without a brief flag the preamble rides in the first message: none without a brief or task, none
  // on a resume, none for an engine that takes no first message.
  auto codex = request_for("codex");
  EXPECT_FALSE(agent_launch_prepare(launch_context(world.state()), codex).value().memory.text);
  codex.task = "Fix it";
  auto with_task = agent_launch_prepare(launch_context(world.state()), codex).value();
  ASSERT_TRUE(with_task.memory.text);
  EXPECT_EQ(with_task.options.brief, with_task.memory.text);
  codex.resume = true;
  codex.conversation_id = kId;
  EXPECT_FALSE(agent_launch_prepare(launch_context(world.state()), codex).value().memory.text);
  auto aider = request_for("aider");
  aider.task = "Fix it";
  EXPECT_FALSE(agent_launch_prepare(launch_context(world.state()), aider).value().memory.text);
}

TEST(LaunchPrepare, RunRowKeepsTheTrimmedStartOfTheTask) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto ann = world.add_teammate("Ann", "", "claude");
  auto request = request_for("claude");
  EXPECT_EQ(agent_run_insert(launch_context(world.state()), agent_launch_prepare(launch_context(world.state()), request).value()).value(),
            std::nullopt);  // no teammate, no run

  request.profile_id = ann;
  auto task_of = [&](std::optional<std::string> task) {
    request.task = std::move(task);
    auto id = agent_run_insert(launch_context(world.state()), agent_launch_prepare(launch_context(world.state()), request).value()).value();
    EXPECT_TRUE(id);
    auto locked = world.state().db->lock();
    auto statement = locked->prepare("SELECT task FROM agent_runs WHERE id = ?1").value();
    statement.bind(1, *id);
    EXPECT_TRUE(statement.step().value());
    return statement.column_optional_text(0);
  };
  std::string long_task = " ";
  for (int i = 0; i < 5000; ++i) long_task += "\u00e9";
  std::string first_2000;
  for (int i = 0; i < 2000; ++i) first_2000 += "\u00e9";
  EXPECT_EQ(task_of(long_task), first_2000);
  EXPECT_EQ(task_of(" \n "), std::nullopt);
  EXPECT_EQ(task_of(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zuvo::agents
