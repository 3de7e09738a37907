// What a mission agent's session events become in the engine's inbox.
#include <gtest/gtest.h>

#include "vantor/line_handler.hpp"

namespace zuvo::vantor {
namespace {

using agents::ChatEvent;
using nlohmann::json;

// A null parent leaves the key out altogether. The case with an explicit null parent therefore
// builds its message by hand.
json assistant(json content, json parent = nullptr) {
  json m = {{"type", "assistant"}, {"message", {{"content", std::move(content)}}}};
  if (!parent.is_null()) m["parent_tool_use_id"] = std::move(parent);
  return m;
}
json text_block(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }
// Takes the fields by value and adds the type. For result({}) the argument is a null json, which
// the first write by key turns into an object.
json result(json fields) {
  fields["type"] = "result";
  return fields;
}

// One turn: the lines fed in order to a new handler, and the reply and outcome expected from the
// single message they produce.
struct TurnCase {
  std::string name;
  std::vector<json> lines;
  std::string reply;
  TurnOutcome outcome;
};

TEST(VantorTurnLines, TheReplyAndOutcomeOfATurn) {
  // Together the cases fix which text wins: joined errors come first, then a result that is not
  // blank, then the text of the last assistant message that had some. Blank only decides whether
  // the result is used; when it is, its spaces and newline stay. In the errors case the 3 is
  // dropped because it is not a string, which leaves "first; second".
  const TurnCase cases[] = {
      {"result text kept as is", {assistant({text_block("earlier")}), result({{"subtype", "success"}, {"result", "  done \n"}})},
       "  done \n", TurnOutcome::Finished},
      {"blank result takes the last assistant text",
       {assistant({text_block("one"), {{"type", "tool_use"}}, text_block("two")}), result({{"result", " \n"}})},
       "one\ntwo", TurnOutcome::Finished},
      {"a message without text keeps the earlier one",
       {assistant({text_block("kept")}), assistant({{{"type", "tool_use"}}}), assistant(json::array()),
        result({{"subtype", "success"}})},
       "kept", TurnOutcome::Finished},
      {"a sub-agent's text is ignored, a null parent is not a sub-agent",
       {json{{"type", "assistant"}, {"parent_tool_use_id", nullptr}, {"message", {{"content", {text_block("mine")}}}}},
        assistant({text_block("sub")}, "tool-1"), result({})},
       "mine",
       TurnOutcome::Finished},
      {"interrupted wins over is_error", {result({{"subtype", "interrupted"}, {"is_error", true}, {"result", "r"}})},
       "r", TurnOutcome::Interrupted},
      {"errors joined before the result",
       {result({{"is_error", true}, {"errors", {"first", 3, "second"}}, {"result", "r"}})}, "first; second",
       TurnOutcome::Failed},
      {"error subtype without texts takes the last text",
       {assistant({text_block("partial")}), result({{"subtype", "error_during_execution"}})}, "partial",
       TurnOutcome::Failed},
      {"error subtype with nothing at all", {result({{"subtype", "error_max_turns"}})}, "", TurnOutcome::Failed},
  };
  for (const auto& c : cases) {
    // A new inbox and handler for each case, because the handler remembers assistant text between
    // calls and would carry it into the next case.
    auto inbox = std::make_shared<Inbox>();
    auto handler = line_handler_new(true, "v1-a", inbox, 7);
    for (const auto& line : c.lines) handler(ChatEvent::message(line));
    auto messages = inbox->take_all();
    // Exactly one message, however many lines went in: assistant lines are only remembered, and
    // the result line ends the turn.
    ASSERT_EQ(messages.size(), 1u) << c.name;
    // get_if gives null for another message type, so the failure names the case instead of
    // throwing out of the loop.
    const auto* ended = std::get_if<TurnEnded>(&messages[0]);
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(ended->text, c.reply) << c.name;
    EXPECT_EQ(ended->outcome, c.outcome) << c.name;
    // The generation and id given at creation come back in the message, so the receiver can tell
    // which agent it belongs to.
    EXPECT_EQ(ended->generation, 7u) << c.name;
    EXPECT_EQ(ended->id, "v1-a") << c.name;
    EXPECT_TRUE(ended->for_task) << c.name;
  }
}

TEST(VantorTurnLines, LastTextIsEmptiedAtEveryResult) {
  auto inbox = std::make_shared<Inbox>();
  auto handler = line_handler_new(false, "v1", inbox, 2);
  handler(ChatEvent::message(assistant({text_block("first turn")})));
  // This turn has its own result text and never uses "first turn". The remembered text must be
  // dropped all the same, or the next result, which brings no text, would report it as its reply.
  handler(ChatEvent::message(result({{"result", "explicit"}})));
  handler(ChatEvent::message(result({})));
  auto messages = inbox->take_all();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(std::get<TurnEnded>(messages[1]).text, "");
  EXPECT_FALSE(std::get<TurnEnded>(messages[1]).for_task);
}

TEST(VantorTurnLines, ConversationExitAndIgnoredEvents) {
  auto inbox = std::make_shared<Inbox>();
  auto handler = line_handler_new(true, "v1-b", inbox, 3);
  // Of the three system events only the last counts: the first has an empty session id and the
  // second is not an init.
  handler(ChatEvent::message({{"type", "system"}, {"subtype", "init"}, {"session_id", ""}}));
  handler(ChatEvent::message({{"type", "system"}, {"subtype", "other"}, {"session_id", "x"}}));
  handler(ChatEvent::message({{"type", "system"}, {"subtype", "init"}, {"session_id", "conv-1"}}));
  // An array and a type that is a number are valid JSON but not events. The handler has to pass
  // over them without throwing.
  handler(ChatEvent::message(json::array({1, 2})));
  handler(ChatEvent::message({{"type", 5}}));
  handler(ChatEvent::stderr_line("noise"));
  // An exit without a code is still reported, with the code left empty, so it stays distinct from
  // an exit with 0.
  handler(ChatEvent::exit(std::nullopt));
  handler(ChatEvent::exit(3));
  auto messages = inbox->take_all();
  // Eight events leave three messages: one conversation and two exits, in the order they came.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(std::get<ConversationSeen>(messages[0]).conversation_id, "conv-1");
  EXPECT_EQ(std::get<ConversationSeen>(messages[0]).generation, 3u);
  EXPECT_FALSE(std::get<AgentExited>(messages[1]).code);
  EXPECT_EQ(std::get<AgentExited>(messages[2]).code, 3);
}

}  // namespace
}  // namespace zuvo::vantor
