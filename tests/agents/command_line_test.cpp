/*
 * Checks how launch options for different agents become command-line arguments, or a refusal with
 * its exact message. The main table pairs an agent and its options with one of these two outcomes,
 * and a single test runs through it. Two further tests cover what the table shows badly: the exact
 * limit on the combined length, and the cleaning of launch text, where absent, blank and over-long
 * input have to be told apart.
 */
#include <gtest/gtest.h>

#include <functional>

#include "agents/command_line.hpp"

namespace zuvo::agents {
namespace {

using Args = std::vector<std::string>;

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Differs from the other id so that a resumed conversation and its copy cannot be confused in the
// expected arguments.
constexpr const char* kForkId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// A row describes either a success or a refusal. With an error set, the expected arguments are not
// looked at and stay empty.
struct Case {
  const char* label;
  const char* agent;
  AgentCommandOptions options;
  Args expected;              // when the start is accepted
  const char* error = nullptr;  // the InvalidInput message when refused
};

// Lets a row set just the options it is about; the others keep their defaults. It also allows the
// options to be built inside the table's initialiser.
AgentCommandOptions opts(std::function<void(AgentCommandOptions&)> fill) {
  AgentCommandOptions options;
  fill(options);
  return options;
}

const Case kCases[] = {
    {"claude new start with everything", "claude",
     opts([](auto& o) {
       // The order of these assignments has no effect. The arguments come in the builder's own
       // order, with the task last as a positional argument.
       o.model = "sonnet";
       o.name = "Ann";
       o.effort = ReasoningEffort::High;
       o.mode = AgentMode::EditAuto;
       o.brief = "Be short";
       o.task = "Fix the tests";
       o.conversation_id = kId;
     }),
     {"--model=sonnet", "--name=Ann", "--effort=high", "--permission-mode=acceptEdits",
      "--append-system-prompt=Be short", std::string("--session-id=") + kId, "Fix the tests"}},
    {"a one-word task gets a leading space", "claude", opts([](auto& o) { o.task = "Fix"; }), {" Fix"}},
    {"a task that looks like a flag gets a leading space", "claude", opts([](auto& o) { o.task = "-h now"; }),
     {" -h now"}},
    {"model trimmed, blank model dropped", "claude", opts([](auto& o) { o.model = "  opus  "; }), {"--model=opus"}},
    {"blank model counts as none", "opencode", opts([](auto& o) { o.model = " \t"; }), {}},
    {"codex joins brief and task", "codex",
     opts([](auto& o) {
       // Brief and task share one argument, with a blank line between them and the brief first.
       o.brief = "B";
       o.task = "T y";
     }),
     {"B\n\nT y"}},
    {"codex drops a name and has no session id flag", "codex",
     opts([](auto& o) {
       // Both options are dropped without an error, unlike a model for OpenCode, which is refused
       // below.
       o.name = "Ann";
       o.conversation_id = kId;
     }),
     {}},
    {"codex plan mode uses the manual arguments", "codex",
     opts([](auto& o) {
       // Plan has no flag of its own here: it becomes a read-only sandbox together with approval
       // for untrusted commands.
       o.mode = AgentMode::Plan;
       o.effort = ReasoningEffort::Xhigh;
     }),
     {"--config=model_reasoning_effort=xhigh", "--sandbox=read-only", "--ask-for-approval=untrusted"}},
    {"codex resume by id puts the sub-command first", "codex",
     opts([](auto& o) {
       // The sub-command and the id have to come before the flags, so resuming changes the front
       // of the list and not its end.
       o.resume = true;
       o.conversation_id = kId;
       o.model = "gpt-5";
       o.mode = AgentMode::Auto;
     }),
     {"resume", kId, "--model=gpt-5", "--sandbox=workspace-write", "--ask-for-approval=on-request"}},
    {"codex resume of the latest", "codex",
     opts([](auto& o) {
       // Without an id, --last takes the place where the id would stand.
       o.resume = true;
       o.model = "gpt-5";
     }),
     {"resume", "--last", "--model=gpt-5"}},
    {"claude resume with copy", "claude",
     opts([](auto& o) {
       // The copy needs both ids: --resume names the conversation to copy and --session-id the new
       // one. A brief is accepted when resuming, while a task is refused further down.
       o.resume = true;
       o.fork = true;
       o.conversation_id = kId;
       o.fork_session_id = kForkId;
       o.brief = "B";
     }),
     {"--append-system-prompt=B", std::string("--resume=") + kId, "--fork-session",
      std::string("--session-id=") + kForkId}},
    {"claude resume of the latest", "claude", opts([](auto& o) { o.resume = true; }), {"--continue"}},
    {"gemini takes the message by flag", "gemini",
     opts([](auto& o) {
       // The message is attached to its flag, so the single word "go" needs no leading space,
       // unlike the positional "Fix" above.
       o.model = "gemini-2.5-pro";
       o.task = "go";
     }),
     {"--model=gemini-2.5-pro", "--prompt-interactive=go"}},
    {"opencode takes the brief as its message", "opencode", opts([](auto& o) { o.brief = "Be careful"; }),
     {"--prompt=Be careful"}},
    {"cursor agent positional", "cursor-agent", opts([](auto& o) { o.task = "do it"; }), {"do it"}},
    {"upper-case conversation id accepted", "claude",
     opts([](auto& o) { o.conversation_id = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }),
     {"--session-id=0F8FAD5B-D9CB-469F-A165-70867728950E"}},
    {"brief of blanks is no brief; CR LF becomes LF; tab kept", "claude",
     opts([](auto& o) {
       // The brief is blank after trimming and so gives no argument. In the task, both CR LF and a
       // lone CR become one LF. No leading space is added, although the text contains other white
       // space and no space character.
       o.brief = " \r\n \n";
       o.task = "a\r\nb\rc\td";
     }),
     {"a\nb\nc\td"}},

    // Refusals, in the order the builder meets them.
    {"model for opencode", "opencode", opts([](auto& o) { o.model = "gpt"; }), {},
     "OpenCode has no documented model flag"},
    {"invalid model quoted", "claude", opts([](auto& o) { o.model = "a b\"c"; }), {},
     "not a model name: \"a b\\\"c\""},
    {"effort for gemini", "gemini", opts([](auto& o) { o.effort = ReasoningEffort::Low; }), {},
     "Gemini CLI has no reasoning-effort setting ZUVO can pass"},
    {"mode for aider", "aider", opts([](auto& o) { o.mode = AgentMode::Auto; }), {},
     "Aider has no permission modes ZUVO can set"},
    {"task for aider", "aider", opts([](auto& o) { o.task = "hi"; }), {},
     "Aider has no documented way to start an interactive session with a first message; launch it without a brief "
     "or task"},
    {"brief with ESC", "claude", opts([](auto& o) { o.brief = "a\x1b[1mb"; }), {}, "The brief contains control characters"},
    {"C1 control in the name", "claude", opts([](auto& o) { o.name = "A\u0085nn"; }), {},
     "The name contains control characters"},
    {"task of 12001 characters", "claude", opts([](auto& o) { o.task = std::string(12001, 'x'); }), {},
     "The task is longer than 12000 characters"},
    {"id without hyphens", "claude", opts([](auto& o) { o.conversation_id = "0f8fad5bd9cb469fa16570867728950e"; }), {},
     "not a conversation id: \"0f8fad5bd9cb469fa16570867728950e\""},
    {"bad fork id", "claude",
     opts([](auto& o) {
       // The first id is valid, so the refusal shows that the id of the copy is checked as well.
       o.resume = true;
       o.fork = true;
       o.conversation_id = kId;
       o.fork_session_id = "x";
     }),
     {}, "not a conversation id: \"x\""},
    {"copy without resume", "claude", opts([](auto& o) { o.fork = true; }), {},
     "only a resumed conversation can be copied"},
    {"codex cannot copy even with an id", "codex",
     opts([](auto& o) {
       // A valid id is given on purpose: the refusal comes from the agent and not from a missing
       // id.
       o.resume = true;
       o.fork = true;
       o.conversation_id = kId;
     }),
     {}, "Codex CLI cannot copy a conversation from ZUVO"},
    {"copy without an id", "claude",
     opts([](auto& o) {
       // Resuming without an id can fall back on the latest conversation, but a copy cannot, so
       // this is refused.
       o.resume = true;
       o.fork = true;
     }),
     {}, "a copy needs the conversation's id, and ZUVO does not know it"},
    {"resume by id for gemini", "gemini",
     opts([](auto& o) {
       // The request is refused rather than started as a new conversation, which would silently
       // lose the one asked for.
       o.resume = true;
       o.conversation_id = kId;
     }),
     {}, "Gemini CLI cannot resume a conversation by id from ZUVO"},
    {"resume of the latest for copilot", "copilot", opts([](auto& o) { o.resume = true; }), {},
     "GitHub Copilot CLI has no documented resume flag"},
    {"resume with a task", "claude",
     opts([](auto& o) {
       o.resume = true;
       o.task = "more";
     }),
     {}, "Claude Code cannot take a task when resuming a conversation"},
};

TEST(AgentCommandArgs, OptionsBecomeExactArgumentsOrRefusals) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // The lookup result is dereferenced directly, so the agent named in a row has to be in the
    // catalogue.
    auto args = agent_command_args(*agent_catalogue_get(c.agent), c.options);
    if (c.error) {
      // Printing the arguments shows what was built when a refusal was expected.
      ASSERT_FALSE(args) << ::testing::PrintToString(*args);
      EXPECT_EQ(args.error().kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(args.error().detail(), c.error);
    } else {
      ASSERT_TRUE(args) << args.error().message();
      EXPECT_EQ(*args, c.expected);
    }
  }
}

TEST(AgentCommandArgs, WeightBoundaryIsExact) {
  // Codex's first message is the brief, two LF and the task in one argument: weight = its UTF-16
  // length + 3. A supplementary character weighs two units, so the limit is reached with texts
  // inside their 12000-character bound.
  const auto& codex = *agent_catalogue_get("codex");
  // Builds a message of exactly the given number of UTF-16 units: brief, two line feeds and task.
  // The count must be at least 12002, or the unsigned subtraction for the brief wraps round.
  auto message_of_units = [&](std::size_t units) {
    AgentCommandOptions options;
    std::size_t task_units = 12000;
    std::size_t brief_units = units - task_units - 2;
    // 11998 letters plus " x" make 12000. The space keeps the text from being a single word, which
    // could gain a leading space and shift the count by one.
    options.task = std::string(task_units - 2, 't') + " x";
    // An emoji takes two units, so an odd count needs one plain letter. For 29997 the brief has
    // 17995 units: one b and 8997 emoji, which is 8998 characters. This line also creates the
    // string that the loop appends to.
    options.brief = std::string(brief_units % 2, 'b');
    for (std::size_t i = 0; i < brief_units / 2; ++i) options.brief->append("\U0001F600");
    return agent_command_args(codex, options);
  };
  auto at_limit = message_of_units(29997);
  ASSERT_TRUE(at_limit) << at_limit.error().detail();
  EXPECT_EQ(command_line_weight(*at_limit), 30000u);
  // One unit more gives a weight of 30001. Both texts are still within their own limits, so the
  // refusal comes from the total alone.
  auto over = message_of_units(29998);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().detail(), "the brief and task together are too long for a command line");
}

TEST(AgentCommandArgs, CleanLaunchTextKeepsAbsentAndBlankApart) {
  // The outer star unwraps the successful result; what remains is an optional, so "no text" is a
  // valid outcome and not an error.
  EXPECT_EQ(*clean_launch_text("The task", std::nullopt), std::nullopt);
  EXPECT_EQ(*clean_launch_text("The task", std::string("\u3000 \n")), std::nullopt);  // Unicode space
  // The first CR stands alone and the second belongs to a CR LF pair, so they give two line feeds
  // and not three.
  EXPECT_EQ(*clean_launch_text("The task", std::string(" a\r\r\nb ")), std::string("a\n\nb"));
  // Exactly 12000 characters pass; the table above refuses 12001.
  EXPECT_TRUE(clean_launch_text("The task", std::string(12000, 'x')));
  // Counted in characters, not bytes.
  std::string accents;
  // This letter takes two bytes in UTF-8, so the text has 24000 bytes but 12000 characters and
  // must be accepted.
  for (int i = 0; i < 12000; ++i) accents += "\u00e9";
  EXPECT_TRUE(clean_launch_text("The task", accents));
}

}  // namespace
}  // namespace zuvo::agents
