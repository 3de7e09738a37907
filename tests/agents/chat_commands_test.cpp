// The chat view's commands against the fake headless `claude` and `codex` on a private PATH, with
// a real database and real files: the trust gate, the start's arguments and record, send
// refusals, controls, permission answers, history ids and the file commands.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "agent_test_support.hpp"
#include "agents/chat_registry.hpp"
#include "background/background_mode.hpp"
#include "chat_test_support.hpp"
#include "common/base64.hpp"
#include "db/audit_log.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;
using testing::AgentWorld;
using zuvo::testing::message;
using zuvo::testing::outcome;
namespace fs = std::filesystem;

// The same text answers two situations: no folder open, and a folder open but not trusted.
constexpr const char* kTrustText =
    "The chat view runs the agent without its own folder trust prompt, so it needs a folder you trust: trust "
    "this folder, or use the terminal view.";

// Swaps the recording scripts of the base for scripted fakes that hold a conversation, and adds
// helpers that poll for session states and for the input the fakes received. Tests call
// trust(true) before a start that should succeed.
struct ChatCommandWorld : AgentWorld {
  // Declared before script_var, which takes its path. The variable is in place before the
  // constructor body writes the file and before a test starts a session.
  fs::path script = root / "script.json";
  zuvo::testing::ScopedEnvVar script_var{"FAKE_AGENT_SCRIPT", script.c_str()};
  zuvo::testing::ScopedEnvVar variant_var{"FAKE_AGENT_VARIANT", nullptr};

  ChatCommandWorld() {
    for (auto name : {"claude", "codex"}) {
      // The base constructor has already written a script under this name, and create_symlink
      // fails when the target name exists.
      fs::remove(bin / name);
      fs::create_symlink(testing::fake_agent(name), bin / name);
    }
    // A message that makes the fake ask leads to one Bash request with one suggestion.
    // PermissionAnswers expects this same command and suggestion back in the answer.
    std::ofstream(script) << R"({"ask": {"ask": [{"tool": "Bash", "input": {"command": "ls"},
                                  "suggestions": [{"type": "addRules"}]}]},
                            "hang": {"hang": true}})";
  }
  // Runs before the base destructor, so the sessions end while app and the folders still exist.
  // Stopping does not wait for the processes, so each session gets up to 1500 polls of 20 ms,
  // about 30 seconds, to leave the running state.
  ~ChatCommandWorld() {
    chat_sessions_stop_all(*state().chats);
    for (const auto& info : chat_sessions_list(*state().chats)) {
      for (int i = 0; i < 1500 && stream_session_info(*state().chats, info.id)->running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }

  // Opens the workspace first, since the decision applies to the open folder. Passing false still
  // leaves a folder open, which is a different case from never calling this. The assertion ends
  // only this helper, not the calling test.
  void trust(bool trusted) {
    app.open({workspace});
    auto answer = app.run("workspace_trust_set", {{"trusted", trusted}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
  }

  // Keys in extra replace the defaults or add to them: {"agentId": "codex"} starts Codex with
  // resume still false, and an empty extra starts a fresh Claude session. The raw reply is
  // returned so that tests can check refusals as well.
  commands::Reply start(json extra) {
    json args = {{"agentId", "claude"}, {"resume", false}, {"onEvent", "__CHANNEL__:9"}};
    for (auto& [key, value] : extra.items()) args[key] = value;
    return app.run("agent_chat_start", args);
  }

  // Throws for an unknown id, so a lookup that fails ends the test instead of yielding a default
  // record.
  ChatSessionInfo info(std::uint32_t id) { return stream_session_info(*state().chats, id).value(); }

  // Polls for up to 3000 times 20 ms, about a minute. A state that comes and goes between two
  // polls is missed, so wait only for states that last until the test acts or the session ends.
  bool wait_state(std::uint32_t id, ChatState want) {
    for (int i = 0; i < 3000; ++i) {
      if (info(id).state == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The raw input lines the fake logged.
  std::vector<json> inputs() {
    std::vector<json> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      // With exceptions turned off, a line the fake has only half written parses to a discarded
      // value. That is not an object, so the line is skipped and picked up by a later call.
      auto value = json::parse(line, nullptr, false);
      if (value.is_object() && value.contains("input")) out.push_back(value["input"]);
    }
    return out;
  }
  // Reads the whole log again on each pass, so input that arrived before the call matches too, and
  // several waits may come in any order. A match function must be specific enough not to accept an
  // earlier message.
  bool wait_input(const std::function<bool(const json&)>& match) {
    for (int i = 0; i < 3000; ++i) {
      for (const auto& input : inputs()) {
        if (match(input)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::size_t image_files() {
    auto dir = state().data_dir / "chats" / "images";
    // The folder may not exist before the first image is stored; that counts as no files, where
    // the iterator below would throw.
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
};

TEST(ChatCommands, TrustGateComesFirst) {
  ChatCommandWorld world;
  // No folder is open and the agent id is unknown. Getting the trust text proves that the gate
  // runs before the agent is looked up.
  auto closed = world.start({{"agentId", "no-such-agent"}});
  EXPECT_EQ(outcome(closed), "Conflict");
  EXPECT_EQ(message(closed), kTrustText);

  world.trust(false);
  auto restricted = world.start({});
  EXPECT_EQ(outcome(restricted), "Conflict");
  EXPECT_EQ(message(restricted), kTrustText);
  // A refused start must not leave a session behind in the list.
  EXPECT_TRUE(chat_sessions_list(*world.state().chats).empty());
}

TEST(ChatCommands, EngineRefusals) {
  ChatCommandWorld world;
  world.trust(true);
  // Copies the link itself, so a gemini program is found on PATH. The refusal below is then about
  // the missing structured mode and not about a missing program.
  fs::copy_file(world.bin / "claude", world.bin / "gemini", fs::copy_options::copy_symlinks);
  // Each row overrides the defaults of start(). The resume case names no conversation, which Codex
  // needs in this view. The last name is 81 plain letters, so its length alone gets it refused.
  const std::pair<json, std::string> cases[] = {
      {{{"agentId", "gemini"}}, "invalid input: Gemini CLI has no structured mode ZUVO can use; it runs in a terminal"},
      {{{"agentId", "codex"}, {"fork", true}}, "invalid input: Codex cannot copy a conversation"},
      {{{"agentId", "codex"}, {"resume", true}},
       "invalid input: in the chat view Codex resumes a conversation by its id only"},
      {{{"agentId", "codex"}, {"model", std::string(81, 'm')}}, "invalid input: not a model name: " + std::string(81, 'm')},
  };
  for (const auto& [args, text] : cases) {
    auto answer = world.start(args);
    EXPECT_EQ(message(answer), text) << args.dump();
  }
  EXPECT_TRUE(chat_sessions_list(*world.state().chats).empty());
}

// The tray's tooltip counts a running chat session as an agent, and stops counting it once it ends.
TEST(ChatCommands, TrayCountsRunningChatsAsAgents) {
  ChatCommandWorld world;
  world.trust(true);
  // Builds a new context on every call, so the text reflects the sessions at that moment and not
  // those at the start of the test.
  auto tooltip = [&] {
    auto context = background_context(world.app.app, world.app.state);
    return background::tray_tooltip(background::running_counts(*world.state().terminals, context.running_chats()));
  };
  EXPECT_EQ(tooltip(), "ZUVOFORGE: nothing running");
  auto started = world.start({});
  ASSERT_TRUE(started.ok) << started.value.dump();
  auto id = started.value["id"].get<std::uint32_t>();
  EXPECT_EQ(tooltip(), "ZUVOFORGE: 1 agent running");
  ASSERT_TRUE(world.app.run("agent_chat_stop", {{"id", id}}).ok);
  // The stop request can return before the process is gone, so the count is read again only after
  // the state is Exited.
  ASSERT_TRUE(world.wait_state(id, ChatState::Exited));
  EXPECT_EQ(tooltip(), "ZUVOFORGE: nothing running");
}

TEST(ChatCommands, ClaudeStartRecordAndList) {
  ChatCommandWorld world;
  world.trust(true);
  auto answer = world.start({{"task", "  hello  "}, {"mode", "editAuto"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  const auto& info = answer.value;
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  // Compares order as well as names: a field that is added, removed or moved in the session record
  // must be changed here too.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "agentId", "title", "cwd", "program", "args", "pid", "startedMs",
                                             "running", "exitCode", "state", "conversationId", "launchOutcome", "info",
                                             "lastOutputMs", "lastInputMs", "profileId", "worktreeId", "stoppedBy"}));
  auto args = info["args"].get<std::vector<std::string>>();
  // Guards the fixed positions below: seven leading arguments and one last one. What stands
  // between them is checked by presence only, so its order is free.
  ASSERT_GE(args.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 7),
            (std::vector<std::string>{"--print", "--output-format=stream-json", "--input-format=stream-json",
                                      "--verbose", "--replay-user-messages", "--include-partial-messages",
                                      "--permission-prompt-tool=stdio"}));
  EXPECT_EQ(args.back(), "--add-dir=" + (world.state().data_dir / "chats" / "files").string());
  // The mode editAuto of the request becomes acceptEdits in Claude's own argument.
  EXPECT_NE(std::find(args.begin(), args.end(), "--permission-mode=acceptEdits"), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "  hello  "), args.end());  // the task goes as a message
  EXPECT_EQ(info["state"], "starting");
  EXPECT_TRUE(info["pid"].is_number());
  EXPECT_TRUE(info["profileId"].is_null());
  EXPECT_TRUE(info["launchOutcome"].is_null());
  // The task given at the start already counts as input, so the time is set although no send
  // command ran.
  EXPECT_TRUE(info["lastInputMs"].is_number());
  auto id = info["id"].get<std::uint32_t>();
  // The spaces around the task must survive: it goes to the agent untrimmed.
  EXPECT_TRUE(world.wait_input([](const json& input) {
    return input.value("type", "") == "user" && input["message"]["content"].dump().find("  hello  ") != std::string::npos;
  }));

  // A task of spaces only counts as no task. Without one Codex has no turn to run, so the session
  // exists and is idle, but has no process id, no arguments and no input time.
  auto codex = world.start({{"agentId", "codex"}, {"task", "   "}});
  ASSERT_TRUE(codex.ok) << codex.value.dump();
  EXPECT_TRUE(codex.value["pid"].is_null());
  EXPECT_EQ(codex.value["state"], "idle");
  EXPECT_TRUE(codex.value["lastInputMs"].is_null());
  EXPECT_EQ(codex.value["args"], json::array());

  auto list = world.app.run("agent_chat_list");
  ASSERT_TRUE(list.ok);
  ASSERT_EQ(list.value.size(), 2u);
  // Sessions are listed by rising id, so the Claude session, started first, comes first.
  EXPECT_EQ(list.value[0]["id"], id);
  EXPECT_LT(list.value[0]["id"].get<std::uint32_t>(), list.value[1]["id"].get<std::uint32_t>());

  // The lambda limits the lock to the query; it is released before the commands further down run.
  auto rows = [&] {
    auto locked = world.state().db->lock();
    return audit_list(*locked, 10).value();
  }();
  ASSERT_GE(rows.size(), 2u);
  // The newest entry comes first: rows[0] belongs to the Codex start and rows[1] to the Claude
  // start before it.
  EXPECT_EQ(rows[1].action, "agent.chat");
  EXPECT_EQ(rows[1].detail, "Claude Code: " + (world.bin / "claude").string());

  // Stopped sessions stay listed until removed.
  ASSERT_TRUE(world.app.run("agent_chat_stop", {{"id", id}}).ok);
  ASSERT_TRUE(world.wait_state(id, ChatState::Exited));
  // The reader publishes the exited state a moment before it files the exit event; a viewer that
  // attaches in between gets the event live, so the replay is read once it has arrived.
  commands::Reply attached;
  // Tries for up to 250 times 20 ms, about 5 seconds. When the event never comes, the loop just
  // ends and the comparisons below report what the replay held.
  for (int i = 0; i < 250; ++i) {
    attached = world.app.run("agent_chat_attach", {{"id", id}, {"onEvent", "__CHANNEL__:10"}});
    ASSERT_TRUE(attached.ok);
    if (attached.value["replay"].back().value("event", "") == "exit") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(attached.value["meta"]["running"], false);
  // By shell convention 137 is 128 plus signal 9, so the process was killed. The event also says
  // who stopped it, and the comparison of the dumped text fixes the key order.
  EXPECT_EQ(attached.value["replay"].back().dump(), R"({"event":"exit","code":137,"stoppedBy":"by you"})");
  EXPECT_TRUE(world.app.run("agent_chat_remove", {{"id", id}}).ok);
  // Removing twice succeeds, so a viewer may repeat the request. Stopping an id that is gone is an
  // error, as the next check shows.
  EXPECT_TRUE(world.app.run("agent_chat_remove", {{"id", id}}).ok);
  EXPECT_EQ(message(world.app.run("agent_chat_stop", {{"id", id}})), "terminal: no agent session " + std::to_string(id));
  // Only the Codex session is left; removing one session does not touch the other.
  EXPECT_EQ(world.app.run("agent_chat_list").value.size(), 1u);
}

TEST(ChatCommands, TeammateRunClosesWithTheExit) {
  ChatCommandWorld world;
  world.trust(true);
  auto teammate = world.add_teammate("Ada", "reviewer", "claude");
  auto answer = world.start({{"profileId", teammate}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  // The title joins the teammate's name and role with a middle dot.
  EXPECT_EQ(answer.value["title"], "Ada \u00b7 reviewer");
  EXPECT_EQ(answer.value["profileId"], teammate);
  auto id = answer.value["id"].get<std::uint32_t>();
  // Takes the database lock anew on each call and releases it on return. Holding it across the
  // polling below would keep other users of the lock from closing the row. The step must yield a
  // row, so the run has to be recorded by the time the start has answered.
  auto run = [&] {
    auto locked = world.state().db->lock();
    auto query = locked->prepare("SELECT ended_ms IS NOT NULL, exit_code, end_reason FROM agent_runs WHERE profile_id = ?1").value();
    query.bind(1, teammate);
    EXPECT_TRUE(query.step().value());
    return std::tuple(query.column_int(0), query.column_optional_int(1), query.column_optional_text(2));
  };
  EXPECT_EQ(std::get<0>(run()), 0);
  ASSERT_TRUE(world.app.run("agent_chat_stop", {{"id", id}}).ok);
  ASSERT_TRUE(world.wait_state(id, ChatState::Exited));
  // The row is closed separately from the state change, so Exited does not mean that it is written
  // yet. Polls for up to 500 times 20 ms, about 10 seconds.
  for (int i = 0; i < 500 && std::get<0>(run()) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The end reason is "exited" even though the user stopped the session; the run row tells a kill
  // only by its code.
  EXPECT_EQ(run(), std::tuple(std::int64_t{1}, std::optional<std::int64_t>(137), std::optional<std::string>("exited")));
}

// Several cases carry two faults at once, and the expected text shows which check comes first.
// Blank text wins over a good image. For Codex, any document is refused before its path is read or
// the 33 images are counted. For Claude, the PDF check also comes before the image count.
TEST(ChatCommands, SendRefusalsInOrderStoreNothing) {
  ChatCommandWorld world;
  world.trust(true);
  auto claude = world.start({});
  ASSERT_TRUE(claude.ok) << claude.value.dump();
  auto id = claude.value["id"].get<std::uint32_t>();
  auto codex = world.start({{"agentId", "codex"}});
  ASSERT_TRUE(codex.ok) << codex.value.dump();
  auto codex_id = codex.value["id"].get<std::uint32_t>();

  auto png = base64_encode("\x89PNG....");
  json good = {{"mediaType", "image/png"}, {"data", png}};
  json many = json::array();
  // One more than the 32 images a message may carry.
  for (int i = 0; i < 33; ++i) many.push_back(good);
  // Writes the head and then grows the file with zero bytes to the wanted size, so large files
  // need no large buffer. The stream must be closed first, or the buffered head might be written
  // only after the resize. A size below the length of the head would cut it.
  auto pdf = [&](const std::string& name, std::size_t size, const std::string& head = "%PDF-") {
    auto path = world.workspace / name;
    std::ofstream out(path, std::ios::binary);
    out << head;
    out.close();
    fs::resize_file(path, size);
    return path.string();
  };
  // Four bytes without the dash, so the start does not match the "%PDF-" used for the other files.
  auto not_pdf = pdf("fake.pdf", 4, "%PDF");
  // One byte over 20 MB. This file is refused on its own, with the same text as a pair that is too
  // large together.
  auto big = pdf("big.pdf", (20u << 20) + 1);
  auto half = pdf("half.pdf", 12u << 20);
  // Together with half this makes 24 MB plus one byte: 12582912 + 12582913 = 25165825.
  auto half_plus = pdf("half_plus.pdf", (12u << 20) + 1);

  struct Case {
    std::uint32_t session;
    json args;
    std::string text;
  };
  // The three base64 cases fail for different reasons: a line break inside the data, a length of 3
  // that is not a multiple of 4, and "aB==", whose last letter has bits set that no byte uses. The
  // type is matched exactly, so "image/jpg" and upper case are refused. Session id + 100 was never
  // given out.
  const Case cases[] = {
      {id, {{"text", " \n\t"}, {"images", json::array({good})}}, "invalid input: the message is empty"},
      {id, {{"text", "x"}, {"images", many}}, "invalid input: at most 32 images go with one message"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "image/jpg"}, {"data", png}}}}},
       "invalid input: image/jpg is not an image type the agents read (PNG, JPEG, GIF, WebP)"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "IMAGE/PNG"}, {"data", png}}}}},
       "invalid input: IMAGE/PNG is not an image type the agents read (PNG, JPEG, GIF, WebP)"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "image/png"}, {"data", "aGk/\naGk/"}}}}},
       "invalid input: the image's data is not base64"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "image/png"}, {"data", "aA="}}}}},
       "invalid input: the image's data is not base64"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "image/png"}, {"data", "aB=="}}}}},
       "invalid input: the image's data is not base64"},
      {id, {{"text", "x"}, {"images", {{{"mediaType", "image/png"}, {"data", base64_encode(std::string((5u << 20) + 1, 'i'))}}}}},
       "invalid input: an image is larger than 5 MB"},
      {codex_id, {{"text", "x"}, {"documents", {"not even a path"}}, {"images", many}},
       "invalid input: only Claude Code takes a PDF as a document; other agents get its pages as images"},
      {id, {{"text", "x"}, {"documents", {not_pdf}}, {"images", many}}, "invalid input: " + not_pdf + " is not a PDF"},
      {id, {{"text", "x"}, {"documents", {big}}},
       "invalid input: PDFs larger than 24 MB together do not go whole with one message"},
      {id, {{"text", "x"}, {"documents", {half, half_plus}}},
       "invalid input: PDFs larger than 24 MB together do not go whole with one message"},
      {id + 100, {{"text", "x"}}, "terminal: no agent session " + std::to_string(id + 100)},
      // Codex images are written before the send; every refusal removes them again.
      {codex_id, {{"text", "x"}, {"images", {good, good, {{"mediaType", "image/bmp"}, {"data", png}}}}},
       "invalid input: image/bmp is not an image type the agents read (PNG, JPEG, GIF, WebP)"},
  };
  for (const auto& c : cases) {
    json args = c.args;
    args["id"] = c.session;
    auto answer = world.app.run("agent_chat_send", args);
    EXPECT_EQ(message(answer), c.text) << args.dump().substr(0, 300);
    // Checked after every case, because a file left by one refusal would otherwise go unseen. In
    // the last case two good images come before the bad one, so both have to be gone again.
    EXPECT_EQ(world.image_files(), 0u) << c.text;
  }
  // Exactly at the limits the message goes.
  json exact = {{"mediaType", "image/jpeg"}, {"data", base64_encode(std::string(5u << 20, 'j'))}};
  // Two files of 12 MB make exactly 24 MB, and the image is exactly 5 MB before encoding, so each
  // limit is inclusive.
  auto sent = world.app.run("agent_chat_send", {{"id", id}, {"text", "pdfs"}, {"documents", {half, half}},
                                                {"images", {exact}}});
  EXPECT_TRUE(sent.ok) << sent.value.dump();
  // A Codex session that was stopped refuses the send and keeps none of its image files.
  ASSERT_TRUE(world.app.run("agent_chat_stop", {{"id", codex_id}}).ok);
  // No wait for an exit is needed: this session has had no turn and so no process, and the refusal
  // must hold as soon as the stop has answered.
  auto refused = world.app.run("agent_chat_send", {{"id", codex_id}, {"text", "late"}, {"images", {good, good}}});
  EXPECT_EQ(message(refused), "terminal: the agent is not running");
  EXPECT_EQ(world.image_files(), 0u);
}

TEST(ChatCommands, DocumentsGoBeforeImagesOnTheWire) {
  ChatCommandWorld world;
  world.trust(true);
  auto claude = world.start({});
  ASSERT_TRUE(claude.ok);
  auto id = claude.value["id"].get<std::uint32_t>();
  auto pdf = world.workspace / "doc.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4 tiny";
  json image = {{"mediaType", "image/gif"}, {"data", base64_encode("GIF89a")}};
  // The request names the images before the documents, so the order seen on the wire comes from
  // the command and not from the caller.
  auto sent = world.app.run("agent_chat_send", {{"id", id}, {"text", " hi "}, {"images", {image}},
                                                {"documents", {pdf.string()}}});
  ASSERT_TRUE(sent.ok) << sent.value.dump();
  ASSERT_TRUE(world.wait_input([](const json& input) { return input.dump().find("GIF89a") != std::string::npos || input.dump().find(base64_encode("GIF89a")) != std::string::npos; }));
  for (const auto& input : world.inputs()) {
    if (input.value("type", "") != "user") continue;
    const auto& content = input["message"]["content"];
    // Picks the message made of one document, one image and one text; other user messages in the
    // log have a different number of parts.
    if (content.size() != 3) continue;
    EXPECT_EQ(content[0]["type"], "document");
    EXPECT_EQ(content[0]["title"], "doc.pdf");
    // The document travels whole as base64, titled with the file name without its folder.
    EXPECT_EQ(content[0]["source"]["data"], base64_encode("%PDF-1.4 tiny"));
    EXPECT_EQ(content[1]["type"], "image");
    EXPECT_EQ(content[2], json({{"type", "text"}, {"text", " hi "}}));
  }
}

TEST(ChatCommands, ControlsForBothEngines) {
  ChatCommandWorld world;
  world.trust(true);
  auto claude = world.start({});
  ASSERT_TRUE(claude.ok);
  auto id = claude.value["id"].get<std::uint32_t>();
  auto codex = world.start({{"agentId", "codex"}});
  ASSERT_TRUE(codex.ok);
  auto codex_id = codex.value["id"].get<std::uint32_t>();

  // Each call should reach Claude as a control request. The model name is trimmed, a blank name is
  // sent as null, no mode becomes "default" and editAuto becomes "acceptEdits".
  EXPECT_TRUE(world.app.run("agent_chat_set_model", {{"id", id}, {"model", "  opus-4.1  "}}).ok);
  EXPECT_TRUE(world.app.run("agent_chat_set_model", {{"id", id}, {"model", "   "}}).ok);
  EXPECT_TRUE(world.app.run("agent_chat_set_mode", {{"id", id}, {"mode", nullptr}}).ok);
  EXPECT_TRUE(world.app.run("agent_chat_set_mode", {{"id", id}, {"mode", "editAuto"}}).ok);
  EXPECT_TRUE(world.app.run("agent_chat_interrupt", {{"id", id}}).ok);
  // Compares the whole request object, so an extra or missing field fails the match. The order of
  // the requests is not checked.
  auto has = [&](json request) {
    return world.wait_input([&](const json& input) {
      return input.value("type", "") == "control_request" && input["request"] == request;
    });
  };
  EXPECT_TRUE(has({{"subtype", "set_model"}, {"model", "opus-4.1"}}));
  EXPECT_TRUE(has({{"subtype", "set_model"}, {"model", nullptr}}));
  EXPECT_TRUE(has({{"subtype", "set_permission_mode"}, {"mode", "default"}}));
  EXPECT_TRUE(has({{"subtype", "set_permission_mode"}, {"mode", "acceptEdits"}}));
  EXPECT_TRUE(has({{"subtype", "interrupt"}}));

  const std::pair<json, std::string> refusals[] = {
      {{{"id", id}, {"model", "-bad"}}, "invalid input: not a model name: -bad"},
      {{{"id", id}, {"effort", "high"}}, "invalid input: Claude Code takes the reasoning effort when it starts"},
  };
  // A name that starts with a dash is refused, though the same command took "opus-4.1" above.
  // Effort is fixed once Claude runs, so any later change is refused for that engine.
  EXPECT_EQ(message(world.app.run("agent_chat_set_model", refusals[0].first)), refusals[0].second);
  EXPECT_EQ(message(world.app.run("agent_chat_set_effort", refusals[1].first)), refusals[1].second);
  // A mode outside the list fails as an argument error, so the text names the command and lists
  // the accepted values.
  EXPECT_EQ(outcome(world.app.run("agent_chat_set_mode", {{"id", id}, {"mode", "sideways"}})),
            "invalid args `mode` for command `agent_chat_set_mode`: unknown variant `sideways`, expected one of "
            "`manual`, `editAuto`, `plan`, `auto`");
  EXPECT_EQ(message(world.app.run("agent_chat_answer", {{"id", codex_id}, {"requestId", "x"}, {"allow", true},
                                                          {"always", false}})),
            "invalid input: Codex does not ask for permission in the chat view");
  // Asking Codex for open questions is no error: it has none, so the list is empty. Only answering
  // one is refused.
  EXPECT_EQ(world.app.run("agent_chat_pending", {{"id", codex_id}}).value, json::array());

  // Codex keeps its settings for the next turn.
  ASSERT_TRUE(world.app.run("agent_chat_set_mode", {{"id", codex_id}, {"mode", "plan"}}).ok);
  ASSERT_TRUE(world.app.run("agent_chat_set_effort", {{"id", codex_id}, {"effort", "xhigh"}}).ok);
  ASSERT_TRUE(world.app.run("agent_chat_set_model", {{"id", codex_id}, {"model", "gpt-5"}}).ok);
  ASSERT_TRUE(world.app.run("agent_chat_interrupt", {{"id", codex_id}}).ok);  // no turn: nothing
  {
    auto session = stream_session_get(*world.state().chats, codex_id).value();
    // The options are read by reference, so the lock covers all the checks. The block ends it
    // before the next commands run on this session.
    std::lock_guard lock(session->codex->mutex);
    const auto& options = session->codex->state.options;
    // Plan mode has two parts for Codex: a read-only sandbox and a note. Both have to change when
    // the mode does.
    EXPECT_EQ(options.sandbox, "read-only");
    EXPECT_TRUE(options.plan_note.has_value());
    EXPECT_EQ(options.effort, "xhigh");
    EXPECT_EQ(options.model, "gpt-5");
  }
  ASSERT_TRUE(world.app.run("agent_chat_set_mode", {{"id", codex_id}, {"mode", "auto"}}).ok);
  ASSERT_TRUE(world.app.run("agent_chat_set_effort", {{"id", codex_id}, {"effort", nullptr}}).ok);
  {
    auto session = stream_session_get(*world.state().chats, codex_id).value();
    std::lock_guard lock(session->codex->mutex);
    EXPECT_EQ(session->codex->state.options.sandbox, "workspace-write");
    // Leaving plan mode must also clear its note, or later turns would still be told to plan. A
    // null effort likewise removes the earlier "xhigh".
    EXPECT_FALSE(session->codex->state.options.plan_note);
    EXPECT_FALSE(session->codex->state.options.effort);
  }
}

TEST(ChatCommands, PermissionAnswers) {
  ChatCommandWorld world;
  world.trust(true);
  auto claude = world.start({});
  ASSERT_TRUE(claude.ok);
  auto id = claude.value["id"].get<std::uint32_t>();
  ASSERT_TRUE(world.app.run("agent_chat_send", {{"id", id}, {"text", "ask"}}).ok);
  // The question arrives some time after the send has answered, so the list is read only once the
  // state shows it.
  ASSERT_TRUE(world.wait_state(id, ChatState::NeedsAnswer));
  auto pending = world.app.run("agent_chat_pending", {{"id", id}});
  ASSERT_TRUE(pending.ok);
  ASSERT_EQ(pending.value.size(), 1u);
  // The pending list spells the key request_id, while the answer command takes it as requestId.
  auto request_id = pending.value[0]["request_id"].get<std::string>();
  EXPECT_EQ(pending.value[0]["request"]["tool_name"], "Bash");

  auto answer = world.app.run("agent_chat_answer", {{"id", id}, {"requestId", request_id}, {"allow", true},
                                                    {"always", true}, {"message", "ignored"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  // Allowing with "always" sends back the suggestions that came with the question as updated
  // permissions, and the tool's input unchanged. The message is dropped, since a reason belongs
  // only to a denial.
  EXPECT_TRUE(world.wait_input([&](const json& input) {
    if (input.value("type", "") != "control_response") return false;
    const auto& decision = input["response"]["response"];
    return input["response"]["request_id"] == request_id && decision["behavior"] == "allow" &&
           decision["updatedPermissions"] == json::array({{{"type", "addRules"}}}) &&
           decision["updatedInput"] == json({{"command", "ls"}}) && !decision.contains("message");
  }));
  // A question can be answered once. The second answer says the opposite of the first and must not
  // reach the agent.
  auto again = world.app.run("agent_chat_answer", {{"id", id}, {"requestId", request_id}, {"allow", false},
                                                   {"always", false}});
  EXPECT_EQ(message(again), "invalid input: that question is no longer open");
  // Waiting for Idle makes sure that the next NeedsAnswer comes from the second question and is
  // not left over from the first.
  ASSERT_TRUE(world.wait_state(id, ChatState::Idle));

  // The other way: denied with the default reason.
  ASSERT_TRUE(world.app.run("agent_chat_send", {{"id", id}, {"text", "ask again"}}).ok);
  ASSERT_TRUE(world.wait_state(id, ChatState::NeedsAnswer));
  auto second = world.app.run("agent_chat_pending", {{"id", id}}).value[0]["request_id"].get<std::string>();
  ASSERT_TRUE(world.app.run("agent_chat_answer", {{"id", id}, {"requestId", second}, {"allow", false},
                                                  {"always", true}, {"message", nullptr}}).ok);
  // Matching on the second id keeps the first answer in the log from counting. With a denial
  // "always" has no effect, so no permissions go along, and a null message is replaced by the
  // default reason.
  EXPECT_TRUE(world.wait_input([&](const json& input) {
    return input.value("type", "") == "control_response" && input["response"]["request_id"] == second &&
           input["response"]["response"]["behavior"] == "deny" &&
           input["response"]["response"]["message"] == "The user declined this in ZUVOFORGE." &&
           !input["response"]["response"].contains("updatedPermissions");
  }));
}

TEST(ChatCommands, HistoryIdsAndFileCommands) {
  ChatCommandWorld world;
  // Three ways to be wrong: too short, the groups in the wrong lengths, and the right shape of
  // 8-4-4-4-12 with letters that are not hexadecimal. No folder is opened here, so none of these
  // commands needs a trusted one.
  for (const auto& id : {std::string(35, 'a'), std::string("0123456789ab-cdef-0123-4567-89abcdef0123x"),
                         std::string("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz")}) {
    auto answer = world.app.run("agent_chat_history", {{"conversationId", id}});
    EXPECT_EQ(message(answer), "invalid input: not a conversation id: " + id);
  }
  // A well-formed id without a stored conversation gives an empty list, not an error.
  auto none = world.app.run("agent_chat_history", {{"conversationId", "0b5d8e1c-7a4e-4c3e-9b1a-2f6d8c9e0a11"},
                                                   {"agentId", "codex"}, {"beforeMs", 5}});
  ASSERT_TRUE(none.ok) << none.value.dump();
  EXPECT_EQ(none.value, json::array());

  auto saved = world.app.run("chat_file_save_text", {{"name", "pdf text.txt"}, {"text", "page one"}});
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  EXPECT_EQ(zuvo::testing::read_file(saved.value.get<std::string>()), "page one");

  // Builds the invocation by hand, because this command takes raw bytes as its body and the file
  // name in a header. The handler is found by name among all bindings, so the test also fails when
  // the command is not registered.
  auto put = [&](std::optional<std::string> body, commands::Headers headers) {
    commands::Invocation invocation{"chat_file_put", json::object(), std::move(body), std::move(headers)};
    for (const auto& binding : commands::all_bindings()) {
      if (binding.name == "chat_file_put") return commands::Dispatcher::run_handler(world.app.app, binding.handler, invocation);
    }
    return commands::Reply::plain_failure("not bound");
  };
  // No body at all is refused even though the name header is present.
  auto json_body = put(std::nullopt, {{"x-zuvo-name", "a.txt"}});
  EXPECT_EQ(message(json_body), "invalid input: the file's bytes did not come");
  // Header names match in either case. The value is percent-decoded first: %20 becomes a space,
  // while the quote from %22 and the newline from %0A each become an underscore, which gives "my
  // notes__.md".
  auto stored = put(std::string("# notes\n"), {{"X-Zuvo-Name", "my%20notes%22%0A.md"}});
  ASSERT_TRUE(stored.ok) << stored.value.dump();
  EXPECT_EQ(stored.value["name"], "my notes__.md");
  EXPECT_EQ(stored.value["kind"], "text");
  EXPECT_EQ(stored.value["text"], "# notes\n");
  EXPECT_EQ(stored.value["copied"], true);

  auto folder = world.app.run("chat_file_from_path", {{"path", world.workspace.string()}});
  EXPECT_EQ(message(folder), "invalid input: " + world.workspace.string() + " is not a file");
}

TEST(ChatCommands, RecentFilesFromUserFolders) {
  ChatCommandWorld world;
  auto folder = world.root / "downloads";
  fs::create_directories(folder);
  std::ofstream(folder / "old.txt") << "old";
  std::ofstream(folder / "new.pdf") << "%PDF-";
  // Sets the older time explicitly, an hour back. Two files written one after the other could
  // share a timestamp, and the order would then be undecided.
  fs::last_write_time(folder / "old.txt", fs::last_write_time(folder / "new.pdf") - std::chrono::hours(1));
  // The part before the equals sign is the label that comes back as "folder"; the part after it is
  // the path that is read.
  zuvo::testing::ScopedEnvVar folders{"ZUVO_USER_FOLDERS", ("Downloads=" + folder.string()).c_str()};

  auto all = world.app.run("chat_recent_files", json::object());
  ASSERT_TRUE(all.ok) << all.value.dump();
  ASSERT_EQ(all.value.size(), 2u);
  EXPECT_EQ(all.value[0]["name"], "new.pdf");
  EXPECT_EQ(all.value[0]["folder"], "Downloads");
  // The five bytes of "%PDF-".
  EXPECT_EQ(all.value[0]["size"], 5);
  EXPECT_EQ(all.value[1]["path"], (folder / "old.txt").string());
  // A limit of zero is raised to one, so the newest file still comes back. A negative limit is
  // refused instead.
  auto one = world.app.run("chat_recent_files", {{"limit", 0}});
  ASSERT_TRUE(one.ok) << one.value.dump();
  EXPECT_EQ(one.value.size(), 1u);
  EXPECT_FALSE(world.app.run("chat_recent_files", {{"limit", -1}}).ok);
}

}  // namespace
}  // namespace zuvo::agents
