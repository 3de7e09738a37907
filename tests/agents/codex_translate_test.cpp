/*
 * Feeds JSON events of `codex exec` to the translator and compares the chat messages that come
 * out, as exact text and in exact order. A helper runs the events of one case through a single
 * translation state, so a later event can depend on an earlier one. Small builders produce the
 * long tool messages that many cases expect. The table covers turns, notes, text, tools and input
 * that must give nothing; a separate test looks at the state itself after a turn ends.
 */
#include <gtest/gtest.h>

#include "agents/chat_event.hpp"
#include "agents/codex_translate.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;

// The turn starts at 1000 in the state and the clock stands at 1500, hence the duration of 500 in
// the expected results. The prefix abcd1234 turns an item id such as c into abcd1234-c.
std::vector<std::string> translate(const std::vector<std::string>& events, std::uint64_t now = 1500) {
  CodexTranslateState state{"abcd1234", {}, 1000, false};
  std::vector<std::string> out;
  for (const auto& event : events) {
    // One event can give no message, one or several, so they are collected in a flat list. The
    // state is passed on from event to event and must not be made anew inside the loop.
    for (const auto& message : codex_event_translate(json::parse(event), state, now)) out.push_back(compact_json(message));
  }
  return out;
}

// The name is printed when a case fails. The messages are complete JSON texts, so a field too many
// fails a case just as a missing one does.
struct GoldenCase {
  const char* name;
  std::vector<std::string> events;
  std::vector<std::string> messages;
};

// The keys stand in alphabetical order because nlohmann::json sorts object keys when it writes
// them. A new expected text has to keep that order to match.
constexpr const char* kUse = R"({"message":{"content":[{"id":"abcd1234-%s","input":%s,"name":"%s","type":"tool_use"}],"id":"codex-abcd1234-%s","role":"assistant"},"parent_tool_use_id":null,"type":"assistant"})";

// The id fills two places, the tool use and the message around it, so it is passed twice. The
// input is inserted as ready JSON. The finished text must fit in 1023 characters, as snprintf cuts
// off the rest.
std::string tool_use(const std::string& id, const std::string& name, const std::string& input) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, kUse, id.c_str(), input.c_str(), name.c_str(), id.c_str());
  return buffer;
}

// The content is plain text and goes through dump, which adds quotes and escapes: a line break
// becomes \n inside the string. The details are JSON already and are inserted unchanged.
std::string tool_result(const std::string& id, const std::string& content, bool error, const std::string& details) {
  return R"({"message":{"content":[{"content":)" + json(content).dump() + R"(,"is_error":)" + (error ? "true" : "false") +
         R"(,"tool_use_id":"abcd1234-)" + id + R"(","type":"tool_result"}],"role":"user"},"parent_tool_use_id":null,"tool_use_result":)" +
         details + R"(,"type":"user"})";
}

TEST(CodexTranslate, GoldenTable) {
  // Declined outweighs the rest of the item: despite exit code 0 and the output x, the result is
  // an error with a fixed text, and the output is left out.
  const std::string cmd_declined = R"({"aggregated_output":"x","command":"rm -rf /","exit_code":0,"id":"c","status":"declined","type":"command_execution"})";
  // 2.0 is parsed as a floating-point number and is not taken as an exit code. The result
  // therefore has a null exit code, and the completed status makes it a success.
  const std::string cmd_fraction = R"({"aggregated_output":"out","command":"ls","exit_code":2.0,"id":"c","status":"completed","type":"command_execution"})";
  // The status counts as well as the code: failed gives an error even when the exit code is 0.
  const std::string cmd_failed0 = R"({"aggregated_output":"","command":"ls","exit_code":0,"id":"c","status":"failed","type":"command_execution"})";
  // The opposite case: the status is completed, but the exit code of 2 alone makes the result an
  // error.
  const std::string cmd_exit2 = R"({"aggregated_output":"e","command":"ls","exit_code":2,"id":"c","status":"completed","type":"command_execution"})";
  // Each change becomes one line of kind and path, so these two give "add notes/a.md" and "update
  // b.txt", joined by a line break.
  const std::string files = R"({"changes":[{"kind":"add","path":"notes/a.md"},{"kind":"update","path":"b.txt"}],"id":"f","status":"completed","type":"file_change"})";
  // With no text block to show, the whole result object is written out as the content. The null
  // error does not count as an error.
  const std::string mcp_image = R"({"arguments":{"repo":"z"},"error":null,"id":"m","result":{"content":[{"type":"image","data":"AA"}],"structured_content":null},"server":"github","status":"completed","tool":"list_issues","type":"mcp_tool_call"})";
  // There are no arguments here, so the tool use gets an empty object as its input. The two text
  // blocks are joined by a line break.
  const std::string mcp_texts = R"({"id":"m","result":{"content":[{"text":"a","type":"text"},{"text":"b","type":"text"}]},"server":"s","status":"completed","tool":"t","type":"mcp_tool_call"})";
  // The error has no message to quote, so the error object itself becomes the text, {"code":5}.
  const std::string mcp_error = R"({"error":{"code":5},"id":"m","server":"s","status":"failed","tool":"t","type":"mcp_tool_call"})";
  const std::string search = R"({"id":"w","query":"zuvo","type":"web_search"})";
  const std::string todo1 = R"({"id":"t","items":[{"completed":false,"text":"one"}],"type":"todo_list"})";
  // Only a true boolean counts as completed. The string "yes" does not, so the second entry stays
  // pending.
  const std::string todo2 = R"({"id":"t","items":[{"completed":true,"text":"one"},{"completed":"yes","text":"two"}],"type":"todo_list"})";

  // An item that arrives already completed still gets its tool use before its result, while one
  // that was started first is not announced twice. The to-do list differs: its three events give
  // three tool uses and one result, so that each change shows. Token counts keep their value and
  // type, be it the largest 64-bit number or the string "7", and missing usage gives zeros.
  const std::vector<GoldenCase> cases = {
      {"thread id", {R"({"type":"thread.started","thread_id":"T1"})"}, {R"({"session_id":"T1","subtype":"init","type":"system"})"}},
      {"thread without id", {R"({"type":"thread.started"})"}, {R"({"session_id":"","subtype":"init","type":"system"})"}},
      {"turn started", {R"({"type":"turn.started"})"}, {R"({"state":"running","subtype":"session_state_changed","type":"system"})"}},
      {"turn completed, usage copied as given",
       {R"({"type":"turn.completed","usage":{"input_tokens":18446744073709551615,"cached_input_tokens":1200,"output_tokens":"7"}})"},
       {R"({"duration_ms":500,"is_error":false,"subtype":"success","type":"result","usage":{"cache_read_input_tokens":1200,"input_tokens":18446744073709551615,"output_tokens":"7"}})",
        R"({"state":"idle","subtype":"session_state_changed","type":"system"})"}},
      {"turn completed without usage",
       {R"({"type":"turn.completed"})"},
       {R"({"duration_ms":500,"is_error":false,"subtype":"success","type":"result","usage":{"cache_read_input_tokens":0,"input_tokens":0,"output_tokens":0}})",
        R"({"state":"idle","subtype":"session_state_changed","type":"system"})"}},
      {"turn failed with a number as message",
       {R"({"type":"turn.failed","error":{"message":5}})"},
       {R"({"duration_ms":500,"errors":["the turn failed"],"is_error":true,"subtype":"error_during_execution","type":"result"})",
        R"({"state":"idle","subtype":"session_state_changed","type":"system"})"}},
      {"error event", {R"({"type":"error","message":"boom"})"}, {R"({"subtype":"zuvo_note","text":"boom","tone":"error","type":"system"})"}},
      {"error item on every event",
       {R"({"type":"item.started","item":{"id":"e","type":"error","message":"m"}})",
        R"({"type":"item.completed","item":{"id":"e","type":"error","message":"m"}})"},
       {R"({"subtype":"zuvo_note","text":"m","tone":"warning","type":"system"})",
        R"({"subtype":"zuvo_note","text":"m","tone":"warning","type":"system"})"}},
      {"reasoning and agent message only when completed",
       {R"({"type":"item.started","item":{"id":"r","type":"reasoning","text":"hm"}})",
        R"({"type":"item.completed","item":{"id":"r","type":"reasoning","text":"hm"}})",
        R"({"type":"item.updated","item":{"id":"a","type":"agent_message","text":"h"}})",
        R"({"type":"item.completed","item":{"id":"a","type":"agent_message","text":"hi"}})"},
       {R"({"message":{"content":[{"thinking":"hm","type":"thinking"}],"id":"codex-abcd1234-r","role":"assistant"},"parent_tool_use_id":null,"type":"assistant"})",
        R"({"message":{"content":[{"text":"hi","type":"text"}],"id":"codex-abcd1234-a","role":"assistant"},"parent_tool_use_id":null,"type":"assistant"})"}},
      {"command started then completed",
       {R"({"type":"item.started","item":)" + cmd_exit2 + "}", R"({"type":"item.completed","item":)" + cmd_exit2 + "}"},
       {tool_use("c", "Bash", R"({"command":"ls"})"), tool_result("c", "e", true, R"({"exit_code":2,"stdout":"e"})")}},
      {"command declined",
       {R"({"type":"item.completed","item":)" + cmd_declined + "}"},
       {tool_use("c", "Bash", R"({"command":"rm -rf /"})"),
        tool_result("c", "The command was declined (the sandbox does not allow it).", true, R"({"declined":true})")}},
      {"command exit code 2.0 is no exit code",
       {R"({"type":"item.completed","item":)" + cmd_fraction + "}"},
       {tool_use("c", "Bash", R"({"command":"ls"})"), tool_result("c", "out", false, R"({"exit_code":null,"stdout":"out"})")}},
      {"command failed with exit 0",
       {R"({"type":"item.completed","item":)" + cmd_failed0 + "}"},
       {tool_use("c", "Bash", R"({"command":"ls"})"), tool_result("c", "", true, R"({"exit_code":0,"stdout":""})")}},
      {"file change lines",
       {R"({"type":"item.completed","item":)" + files + "}"},
       {tool_use("f", "FileChange", R"({"changes":[{"kind":"add","path":"notes/a.md"},{"kind":"update","path":"b.txt"}]})"),
        tool_result("f", "add notes/a.md\nupdate b.txt", false, json::parse(files).dump())}},
      {"mcp result without text blocks is the whole result",
       {R"({"type":"item.completed","item":)" + mcp_image + "}"},
       {tool_use("m", "mcp__github__list_issues", R"({"repo":"z"})"),
        tool_result("m", R"({"content":[{"data":"AA","type":"image"}],"structured_content":null})", false,
                    json::parse(mcp_image).dump())}},
      {"mcp text blocks joined",
       {R"({"type":"item.completed","item":)" + mcp_texts + "}"},
       {tool_use("m", "mcp__s__t", "{}"), tool_result("m", "a\nb", false, json::parse(mcp_texts).dump())}},
      {"mcp error without message",
       {R"({"type":"item.completed","item":)" + mcp_error + "}"},
       {tool_use("m", "mcp__s__t", "{}"), tool_result("m", R"({"code":5})", true, json::parse(mcp_error).dump())}},
      {"web search",
       {R"({"type":"item.completed","item":)" + search + "}"},
       {tool_use("w", "WebSearch", R"({"query":"zuvo"})"), tool_result("w", "", false, json::parse(search).dump())}},
      {"todo list announced on every event",
       {R"({"type":"item.started","item":)" + todo1 + "}", R"({"type":"item.updated","item":)" + todo2 + "}",
        R"({"type":"item.completed","item":)" + todo2 + "}"},
       {tool_use("t", "TodoWrite", R"({"todos":[{"content":"one","status":"pending"}]})"),
        tool_use("t", "TodoWrite", R"({"todos":[{"content":"one","status":"completed"},{"content":"two","status":"pending"}]})"),
        tool_use("t", "TodoWrite", R"({"todos":[{"content":"one","status":"completed"},{"content":"two","status":"pending"}]})"),
        tool_result("t", "", false, json::parse(todo2).dump())}},
      {"unknown or differently cased types give nothing",
       {R"({"type":"Turn.Started"})", R"({"type":"session.created"})", R"({"type":"item.completed","item":{"id":"x","type":"image_view"}})",
        R"([1,2])", R"({"type":"item.completed"})"},
       {}},
  };
  // Each case gets a fresh state inside translate, so the cases do not affect each other and can
  // be added in any order.
  for (const auto& c : cases) {
    EXPECT_EQ(translate(c.events), c.messages) << c.name;
  }
}

TEST(CodexTranslate, DurationIsZeroWhenTheClockWentBackAndTurnEndsAreNoted) {
  // The start, 2000, lies after the clock's 1000. Unsigned subtraction would wrap round to a huge
  // number, so the duration has to be held at 0.
  CodexTranslateState state{"p", {}, 2000, false};
  auto out = codex_event_translate(json::parse(R"({"type":"turn.completed"})"), state, 1000);
  EXPECT_EQ(out.at(0)["duration_ms"], 0);
  EXPECT_TRUE(state.turn_finished);
  // A failed turn is a finished turn too. The flag must be set in both cases, since it tells that
  // the turn reached its end and not that it went well.
  CodexTranslateState failed{"p", {}, 0, false};
  codex_event_translate(json::parse(R"({"type":"turn.failed"})"), failed, 1);
  EXPECT_TRUE(failed.turn_finished);
}

}  // namespace
}  // namespace zuvo::agents
