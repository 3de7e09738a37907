// Running language servers through their commands, against fake servers that misbehave in the
// ways a real one may.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "lsp/framing.hpp"
#include "lsp/session.hpp"

#include "lsp/lsp_test_support.hpp"

namespace zuvo::lsp {
namespace {

using testing::event_data;
using testing::LspHarness;
using testing::message;
using testing::outcome;

// Each step removes the cause of the refusal before it, so the next check becomes the one that
// answers: first no workspace, then no trust, then the server's name, its root and its program.
TEST(LspSessions, RefusalsInOrder) {
  LspHarness h;
  std::filesystem::create_directories(h.root / "restricted");
  testing::write_file(h.root / "file.c", "int x;\n");
  testing::TempDir outside;

  EXPECT_EQ(message(h.start("cpp", 1, h.root)), "no workspace is open");
  h.app.open({h.root});
  EXPECT_EQ(message(h.start("cpp", 1, h.root)),
            "This folder is in Restricted Mode, so language servers do not start. Trust the folder to start them "
            "(Workspace: Manage Trust).");
  ASSERT_TRUE(h.app.run("workspace_trust_set", {{"trusted", true}}).ok);
  // The inner folder gets a refusal of its own while its parent stays trusted; the restricted row
  // in the table depends on it.
  const std::filesystem::path restricted[] = {h.root / "restricted"};
  ASSERT_TRUE(workspace::workspace_trust_record(*h.app.state->db, restricted, false));

  struct Case {
    std::string server;
    std::filesystem::path root;
    std::string kind;
    std::string message;
  };
  // Each row has one thing wrong. The capital letters in the first show that server ids are
  // matched exactly, and the last has a good id and root, so only the search for the program can
  // refuse it.
  const Case cases[] = {
      {"TypeScript", h.root, "InvalidInput", "invalid input: unknown language server: TypeScript"},
      {"cpp", outside.path(), "OutsideWorkspace", "path is outside the open workspace: " + outside.path().string()},
      {"cpp", h.root / "missing", "NotFound", "not found: " + (h.root / "missing").string()},
      {"cpp", h.root / "file.c", "InvalidInput", "invalid input: language server root must be a folder"},
      // The folder's own decision counts inside a trusted root.
      {"cpp", h.root / "restricted", "Conflict",
       "This folder is in Restricted Mode, so language servers do not start. Trust the folder to start them "
       "(Workspace: Manage Trust)."},
      {"rust", h.root, "NotFound", "not found: Rust (rust-analyzer) is not installed (rustup component add rust-analyzer)"},
  };
  for (const auto& c : cases) {
    auto reply = h.start(c.server, 1, c.root);
    EXPECT_EQ(outcome(reply), c.kind) << c.server << " " << c.root;
    EXPECT_EQ(message(reply), c.message) << c.server << " " << c.root;
  }
  // Session 9 does not exist, yet the size is what gets refused: the length is checked before the
  // session is looked up. The next line sends a small message and reaches the lookup.
  EXPECT_EQ(message(h.send(9, std::string(kMaxSend + 1, 'x'))), "invalid input: language server message too large");
  EXPECT_EQ(message(h.send(9, "{}")), "not found: language server session 9");
  // Stopping an unknown session succeeds, so a caller need not know whether the server has already
  // ended.
  EXPECT_TRUE(h.stop(9).ok);
  // All the starts above named channel 1, and a refused start must send no event there.
  EXPECT_TRUE(h.events->messages(1).empty());
}

TEST(LspSessions, RelaysMessagesNumbersSessionsAndStops) {
  LspHarness h;
  h.fake("rust-analyzer", "echo");
  h.open_trusted();
  auto first = h.start("rust", 1, h.root);
  ASSERT_TRUE(first.ok) << first.value.dump();
  EXPECT_EQ(first.value.dump(), nlohmann::ordered_json({{"session", 1}, {"command", (h.bin / "rust-analyzer").string()}}).dump());
  // A second server for the same language and root is a session of its own, not the first one
  // handed out again.
  EXPECT_EQ(h.started("rust", 2), 2u);

  // The bodies test the framing: an empty one, one whose byte count differs from its character
  // count, and one longer than the 64 KiB a Linux pipe holds by default. None needs to be valid
  // JSON, since text is relayed as it stands.
  const std::string messages[] = {R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", "",
                                  "{\"text\":\"d\u00e9j\u00e0 \u2713\"}", std::string(100000, 'z')};
  for (const auto& m : messages) ASSERT_TRUE(h.send(1, m).ok);
  auto events = h.events->wait(1, [](const auto& e) { return e.size() >= 4; });
  // The whole list is compared, so a lost, merged, split or reordered message fails here.
  EXPECT_EQ(event_data(events, "message"), std::vector<std::string>(std::begin(messages), std::end(messages)));
  // The largest message is taken whole.
  EXPECT_TRUE(h.send(2, std::string(kMaxSend, ' ')).ok);

  EXPECT_TRUE(h.stop(1).ok);
  events = h.until_exit(1);
  ASSERT_TRUE(testing::has_exit(events));
  EXPECT_EQ(events.back()["code"], 128 + SIGKILL);
  // Once its exit is reported, the session is gone for senders too.
  EXPECT_EQ(message(h.send(1, "{}")), "not found: language server session 1");
  // Stopping session 1 must leave session 2 running. The echo of its large message may or may not
  // have arrived by now, so an empty channel passes as well.
  EXPECT_TRUE(h.events->messages(2).empty() || !testing::has_exit(h.events->messages(2)));

  auto connection = h.app.state->db->lock();
  // One audit row for each start, with the program's path as target and the language id as detail;
  // the two rows are joined by a bar.
  EXPECT_EQ(testing::query_text(*connection, "SELECT group_concat(target || ' ' || detail, '|') FROM audit_log WHERE action = 'lsp.start'"),
            (h.bin / "rust-analyzer").string() + " rust|" + (h.bin / "rust-analyzer").string() + " rust");
}

TEST(LspSessions, StandardErrorLinesAndACleanExit) {
  LspHarness h;
  auto session = h.first_fake_session("stderr");
  ASSERT_EQ(session, 1u);
  // Standard error may end after the exit: wait for both.
  auto events = h.events->wait(1, [](const auto& e) {
    return event_data(e, "log").size() >= 4 && std::ranges::any_of(e, [](const auto& x) { return x["event"] == "exit"; });
  });
  // With the leading "a" this makes 1 + 666 * 3 = 1999 bytes, the most whole euro signs that fit
  // in a line of 2000.
  std::string euros;
  for (int i = 0; i < 666; ++i) euros += "\u20ac";
  EXPECT_EQ(event_data(events, "log"),
            (std::vector<std::string>{"a" + euros, "\uFFFD broken", std::string(2000, 'y'), "last without a line feed"}));
  // What the server writes to standard error must not turn up among its protocol messages, nor the
  // other way round.
  EXPECT_EQ(event_data(events, "message"), std::vector<std::string>{R"({"done":true})"});
  // Log lines may follow the exit event, so it is searched for by name; the last event could be a
  // log line.
  nlohmann::json exit_event;
  for (const auto& e : events) {
    if (e["event"] == "exit") exit_event = e;
  }
  EXPECT_EQ(exit_event, (nlohmann::json{{"event", "exit"}, {"code", 0}}));
}

TEST(LspSessions, ServersThatBreakTheStreamAreEnded) {
  LspHarness h;
  h.fake("rust-analyzer", "endless-header");
  h.fake("gopls", "closes-output");
  h.open_trusted();
  auto endless = h.started("rust", 1);
  auto closed = h.started("go", 2);
  // A failed start gives no session number, which counts as false here.
  ASSERT_TRUE(endless && closed);
  // Both are given a few seconds to end by themselves before they are killed.
  auto endless_events = h.until_exit(1);
  auto closed_events = h.until_exit(2);
  // The full event lists are compared: one log line with the reason, then the exit, and no message
  // made from the broken stream.
  EXPECT_EQ(endless_events, (std::vector<nlohmann::json>{
                                {{"event", "log"}, {"data", "[zuvo] protocol error: language server header line is longer than 8192 bytes"}},
                                {{"event", "exit"}, {"code", 128 + SIGKILL}}}));
  EXPECT_EQ(closed_events, (std::vector<nlohmann::json>{
                               {{"event", "log"}, {"data", "[zuvo] the server closed its output but kept running; it was stopped"}},
                               {{"event", "exit"}, {"code", 128 + SIGKILL}}}));
  // A session ended by the relay itself is removed just like one that was stopped.
  EXPECT_EQ(message(h.send(1, "{}")), "not found: language server session 1");
}

TEST(LspSessions, AServerThatClosedItsInputIsRefusedInput) {
  LspHarness h;
  auto session = h.first_fake_session("closes-input");
  ASSERT_EQ(session, 1u);
  // Sending begins only after the server's first event, so the refusal is not tested against a
  // program that is still starting.
  ASSERT_FALSE(h.events->wait(1, [](const auto& e) { return !e.empty(); }).empty());
  // The first write fails and stops the writer; sends from then on are refused.
  commands::Reply reply;
  // A send may still be accepted before the writer has met the closed pipe, so sending goes on
  // until one is refused, for at most 200 * 25 ms = 5 seconds of sleep.
  for (int i = 0; i < 200; ++i) {
    reply = h.send(session, "{}");
    if (!reply.ok) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // The session still exists, so the text differs from the "not found" of an ended one, and the
  // stop below has a running server to kill.
  EXPECT_EQ(message(reply), "Language server session 1 no longer accepts input.");
  EXPECT_TRUE(h.stop(session).ok);
  EXPECT_EQ(h.until_exit(1).back()["code"], 128 + SIGKILL);
}

TEST(LspSessions, ABacklogIsRefusedThenRecovers) {
  LspHarness h;
  // The fake server gets this path as its argument; the test creates the file later to let it read
  // again.
  auto marker = h.dir / "read-now";
  auto session = h.first_fake_session("stops-reading", marker.string());
  ASSERT_EQ(session, 1u);
  const std::string chunk(1024 * 1024, 'm');
  int accepted = 0;
  commands::Reply refused;
  // With chunks of 1 MiB, 80 sends go well past the 64 MB limit, so the loop ends by a refusal and
  // not by its count.
  for (int i = 0; i < 80; ++i) {
    auto reply = h.send(session, chunk);
    if (!reply.ok) {
      refused = reply;
      break;
    }
    ++accepted;
  }
  EXPECT_EQ(outcome(refused), "Conflict");
  EXPECT_EQ(message(refused), "Language server session 1 is not reading its input (64 MB are waiting). Restart it.");
  // The pipe holds a little of the first frames; the rest waits in the queue up to the limit.
  EXPECT_GE(accepted, 63);
  // A frame is its body plus a header, so 64 whole frames are slightly more than 64 MiB. Whether
  // the last one is taken depends on what has already left the queue, hence 63 or 64.
  EXPECT_LE(accepted, 64);

  // From here the server drains its input, and the same session must accept messages again without
  // a restart.
  testing::write_file(marker, "");
  bool recovered = false;
  // Room comes back only as the queued frames are written, so the send is tried for up to 400 * 50
  // ms = 20 seconds of sleep.
  for (int i = 0; i < 400 && !recovered; ++i) {
    recovered = h.send(session, chunk).ok;
    if (!recovered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(recovered);
}

TEST(LspSessions, ADetachedGrandchildHoldingThePipesDoesNotHoldTheStop) {
  LspHarness h;
  auto pid_file = h.dir / "grandchild.pid";
  auto session = h.first_fake_session("grandchild", pid_file.string());
  ASSERT_EQ(session, 1u);
  auto ready = h.events->wait(1, [](const auto& e) { return !e.empty(); });
  ASSERT_EQ(event_data(ready, "message"), std::vector<std::string>{R"({"ready":true})"});
  // Read only after the ready message, when the fake server has had its chance to write the file.
  std::string grandchild = testing::read_file(pid_file);

  auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(h.stop(session).ok);
  // The grandchild is killed right after this wait and before the assertion, which would return
  // from the test on failure and leave it running.
  auto events = h.until_exit(1);
  ::kill(std::stoi(grandchild), SIGKILL);
  ASSERT_TRUE(testing::has_exit(events)) << "no exit while the grandchild held the pipes";
  // The code is that of the server itself, not of the grandchild that outlived it.
  EXPECT_EQ(events.back()["code"], 128 + SIGKILL);
  // The stop answered long before the grandchild's own end.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
}

TEST(LspSessions, WorkspaceChangesStopEveryServer) {
  LspHarness h;
  h.fake("rust-analyzer", "echo");
  testing::TempDir other;
  struct Case {
    std::string command;
    nlohmann::json args;
  };
  const Case cases[] = {
      {"workspace_trust_set", {{"trusted", false}}},
      {"workspace_close", nlohmann::json::object()},
      {"workspace_open", {{"paths", {other.path().string()}}}},
  };
  std::uint32_t channel = 0;
  for (const auto& c : cases) {
    // Done anew in each round, because the command of the round before took away the trust or
    // changed the workspace.
    h.open_trusted();
    auto a = h.started("rust", ++channel);
    auto b = h.started("rust", ++channel);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(h.app.run(c.command, c.args).ok) << c.command;
    // The two channels of this round: 1 and 2, then 3 and 4, then 5 and 6. With two servers, a
    // command that stops only one of them is noticed.
    for (auto ch : {channel - 1, channel}) {
      EXPECT_TRUE(testing::has_exit(h.until_exit(ch))) << c.command << " left a server running";
    }
  }
  // Trusting stops nothing.
  h.open_trusted();
  auto kept = h.started("rust", ++channel);
  ASSERT_TRUE(h.app.run("workspace_trust_set", {{"trusted", true}}).ok);
  EXPECT_TRUE(h.send(kept, "{}").ok);
  // The echo proves that the server is alive; a missing exit event could also mean that it has not
  // arrived yet.
  EXPECT_EQ(event_data(h.events->wait(channel, [](const auto& e) { return !e.empty(); }), "message"),
            std::vector<std::string>{"{}"});
}

TEST(LspSessionInput, FramesFromSendersAndTheWriterArriveWholeAndInOrder) {
  // Senders write a frame themselves while nothing waits; a frame the full pipe did not take is
  // finished by the writer, and frames sent meanwhile wait behind it. Odd senders send batches of
  // three, framed into one write.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::UniqueFd read_end(fds[0]), write_end(fds[1]);
  // The write end must not block: a sender that finds the pipe full has to come back and leave the
  // rest to the writer. The old flags are read first so they are kept. The read end still blocks,
  // so the reader waits for data.
  ASSERT_EQ(::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK), 0);
  auto input = std::make_shared<SessionInput>();
  // The thread takes over the write end, which leaves no other copy open. The end-of-file check at
  // the close of the test depends on that.
  std::thread writer([input, fd = std::move(write_end)]() mutable { write_frames(input, std::move(fd)); });

  constexpr int kSenders = 4, kEach = 60;
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&input, t] {
      // Sizes from a few bytes to past the pipe's capacity, so both paths run.
      auto body = [t](int i) { return std::to_string(t) + ":" + std::to_string(i) + ":" + std::string((i * 7919) % 90000, 'a' + t); };
      // Even senders go one by one, odd ones in steps of three. 60 divides by three, so the last
      // batch starts at 57 and ends with body 59, and each sender sends the numbers 0 to 59 once.
      for (int i = 0; i < kEach; i += t % 2 == 0 ? 1 : 3) {
        if (t % 2 == 0) {
          while (queue_frame(*input, body(i), kMaxWaiting) == QueueOutcome::Backlog) std::this_thread::yield();
        } else {
          std::vector<std::string> batch{body(i), body(i + 1), body(i + 2)};
          while (queue_frames(*input, batch, kMaxWaiting) == QueueOutcome::Backlog) std::this_thread::yield();
        }
      }
    });
  }
  // Feeds the reader from the pipe. A result of 0 is passed on as the end of the stream, and the
  // descriptor stays owned by `read_end`.
  struct PipeSource final : ByteSource {
    int fd;
    explicit PipeSource(int f) : fd(f) {}
    std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) override {
      auto got = ::read(fd, into, size);
      if (got < 0) return std::unexpected(std::string("read failed"));
      return static_cast<std::size_t>(got);
    }
  } source(read_end.get());
  FrameReader reader(source, kPipeBuffer);
  // The number expected next from each sender. Frames of different senders may mix freely; within
  // one sender there must be no gap and no repeat.
  std::vector<int> next(kSenders, 0);
  for (int n = 0; n < kSenders * kEach; ++n) {
    auto frame = reader.next();
    ASSERT_EQ(frame.kind, FrameRead::Kind::Message) << n;
    // For "2:17:ccc..." the colons are at 1 and 4, which gives sender 2 and number 17; the body
    // must then be 17 * 7919 % 90000 = 44623 times the letter 'c'.
    auto first = frame.text.find(':'), second = frame.text.find(':', first + 1);
    int t = std::stoi(frame.text.substr(0, first)), i = std::stoi(frame.text.substr(first + 1, second - first - 1));
    ASSERT_EQ(i, next[t]) << "sender " << t;
    ++next[t];
    EXPECT_EQ(frame.text.substr(second + 1), std::string((i * 7919) % 90000, 'a' + t)) << t << ":" << i;
  }
  for (auto& sender : senders) sender.join();
  // The writer takes a frame off `pending` just after its write returns.
  for (int i = 0; i < 200 && input->pending.load() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(input->pending.load(), 0u);
  {
    // `open` is changed under the mutex and then announced, so a writer about to wait cannot miss
    // it and keep the join below waiting.
    std::lock_guard lock(input->mutex);
    input->open = false;
    input->ready.notify_all();
  }
  writer.join();
  EXPECT_EQ(queue_frame(*input, "{}", kMaxWaiting), QueueOutcome::Closed);
  // The writer closed its end once it stopped.
  char byte;
  // 0 means end of file: all the bytes were read as frames above, and the last write end is
  // closed.
  EXPECT_EQ(::read(read_end.get(), &byte, 1), 0);
}

TEST(LspSessionInput, ABatchPastTheBacklogIsRefusedWhole) {
  // No writer runs: whatever is queued stays queued, so the count shows what was taken.
  SessionInput input;
  EXPECT_EQ(queue_frames(input, {"{}", "{}"}, 1000), QueueOutcome::Queued);
  auto queued = input.pending.load();
  // `pending` counts framed bytes, headers included, not just the bodies.
  EXPECT_EQ(queued, 2 * frame_message("{}").size());
  // The "{}" would fit by itself, but the 1000 bytes after it with their header do not. Nothing of
  // the batch may stay behind, or a retry would send its start twice.
  EXPECT_EQ(queue_frames(input, {"{}", std::string(1000, 'x')}, 1000), QueueOutcome::Backlog);
  EXPECT_EQ(input.pending.load(), queued);
  // A batch is framed into one entry, so two messages add one frame to the queue.
  EXPECT_EQ(input.frames.size(), 1u);
  // An empty batch succeeds without adding an entry, which would give the writer nothing to write.
  EXPECT_EQ(queue_frames(input, {}, 1000), QueueOutcome::Queued);
  EXPECT_EQ(input.frames.size(), 1u);
}

}  // namespace
}  // namespace zuvo::lsp
