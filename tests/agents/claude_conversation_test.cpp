// What Claude Code's own conversation files say about a conversation.
#include <gtest/gtest.h>

#include <fstream>

#include "agents/claude_conversation.hpp"
#include "conversation_files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::agents {
namespace {

using zuvo::testing::ScopedEnvVar;
namespace fs = std::filesystem;

constexpr const char* kId = testing::kConversationId;
using testing::write_conversation;

TEST(ClaudeConversation, ProjectSlugAndConfigFolder) {
  EXPECT_EQ(claude_project_slug("/home/ann/my_repo.v2"), "-home-ann-my-repo-v2");
  EXPECT_EQ(claude_project_slug("/tmp/caf\u00e9"), "-tmp-caf-");  // one "-" per character, not per byte

  ScopedEnvVar home("HOME", "/home/ann");
  ScopedEnvVar unset("CLAUDE_CONFIG_DIR", nullptr);
  EXPECT_EQ(claude_config_dir(), fs::path("/home/ann/.claude"));
  ScopedEnvVar empty("CLAUDE_CONFIG_DIR", "");
  EXPECT_EQ(claude_config_dir(), fs::path("/home/ann/.claude"));
  ScopedEnvVar set("CLAUDE_CONFIG_DIR", "/etc/claude");
  EXPECT_EQ(claude_config_dir(), fs::path("/etc/claude"));
  ScopedEnvVar no_home("HOME", nullptr);
  ScopedEnvVar unset_again("CLAUDE_CONFIG_DIR", nullptr);
  EXPECT_EQ(claude_config_dir(), std::nullopt);
  EXPECT_EQ(claude_conversation_state("claude", "/x", kId), ConversationState::NotApplicable);
  // Not the relative ".claude" of whatever folder the program runs in.
  ScopedEnvVar empty_home("HOME", "");
  EXPECT_EQ(claude_config_dir(), std::nullopt);
}

TEST(ClaudeConversation, MessagesAreFoundInAnyProjectFolder) {
  zuvo::testing::TempFolder config;
  ScopedEnvVar dir("CLAUDE_CONFIG_DIR", config.path().c_str());
  EXPECT_EQ(claude_conversation_state("codex", "/w", kId), ConversationState::NotApplicable);
  EXPECT_EQ(claude_conversation_state("claude", "/w", kId), ConversationState::NoMessages);  // no projects folder

  write_conversation(config.path(), "-w", R"({"type":"summary"})" "\n" R"({"type": "user"})" "\n");
  EXPECT_EQ(claude_conversation_state("claude", "/w", kId), ConversationState::NoMessages);
  // Another project's file has a message: found there.
  write_conversation(config.path(), "-elsewhere", "{}\n" R"({"x":1,"type":"assistant","y":2})" "\n");
  EXPECT_EQ(claude_conversation_state("claude", "/w", kId), ConversationState::HasMessages);
  EXPECT_EQ(claude_conversation_state("claude", "/w", "not-an-id"), ConversationState::NoMessages);

  // A marker beyond the first 8 MiB is not looked at.
  zuvo::testing::TempFolder big;
  ScopedEnvVar big_dir("CLAUDE_CONFIG_DIR", big.path().c_str());
  write_conversation(big.path(), "-w", std::string(8 * 1024 * 1024, 'x') + R"("type":"user")");
  EXPECT_EQ(claude_conversation_state("claude", "/w", kId), ConversationState::NoMessages);
}

}  // namespace
}  // namespace zuvo::agents
