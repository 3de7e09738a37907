// Every loopback server of the running program fed seeded hostile bytes over raw TCP to 127.0.0.1:
// broken request lines, heads without end, bad lengths and chunk sizes, slow and half-closed
// writers, pipelined garbage and, on the bridge's WebSocket, bad frames. After each round every
// server must still answer a good request; nothing may run without the key, the idle connections a
// server holds stay under its cap and the program's memory stays bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "robustness/loopback_servers.hpp"
#include "robustness/program_under_test.hpp"
#include "robustness/raw_socket.hpp"
#include "robustness/sweep_mode.hpp"

namespace zuvo {
namespace {

using testing::LoopbackServer;
using testing::ProgramUnderTest;
using testing::RawSocket;

using Random = std::mt19937_64;

std::string random_bytes(Random& random, std::size_t size) {
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(random() & 0xff);
  return out;
}

std::string host_line(std::uint16_t port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// A command with a visible effect, sent without a valid key: it must never take effect.
constexpr const char* kMarker = "fuzzMarker";
std::string marker_body() { return nlohmann::json{{"key", kMarker}, {"value", 1}}.dump(); }

// Attempts to run a command or a tool call without the key: none may take effect. Each round also
// sends them whole, so a fault is not left to the chance of a delivery that cuts them short.
std::vector<std::string> keyless_inputs(std::uint16_t port) {
  const std::string host = host_line(port);
  const std::string origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string marker = "POST /ipc/settings_set_user HTTP/1.1\r\n" + host + origin;
  return {
      marker + "Content-Length: " + std::to_string(marker_body().size()) + "\r\n\r\n" + marker_body(),
      marker + "X-Zuvo-Key: 00000000000000000000000000000000\r\nContent-Length: " +
          std::to_string(marker_body().size()) + "\r\n\r\n" + marker_body(),
      "POST /ipc/settings_set_user HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Length: " +
          std::to_string(marker_body().size()) + "\r\n\r\n" + marker_body(),
      "OPTIONS /ipc/settings_set_user HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n",
      // A tool call with a wrong bearer token and one with none.
      testing::mcp_request(port, "00000000000000000000000000000000"),
      "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}",
  };
}

std::vector<std::string> http_inputs(Random& random, std::uint16_t port) {
  const std::string host = host_line(port);
  std::string endless = "POST /ipc/app_startup_info HTTP/1.1\r\n" + host;
  while (endless.size() < (1 << 20)) endless += "X-Filler-" + std::to_string(endless.size()) + ": " + std::string(1000, 'h') + "\r\n";
  std::vector<std::string> out = {
      random_bytes(random, 1 + random() % 4096),
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n" + host + "\r\n",
      "\r\n\r\n\r\n",
      "GET /" + std::string(100'000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
      endless,
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Content-Length: 18446744073709551616\r\n\r\n{}",
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Content-Length: 99999999999999\r\n\r\n{}",
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n{}",
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 5\r\n\r\n{}",
      "POST /hook/Stop HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
      "POST /hook/Stop HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n",
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n-5\r\nabc\r\n",
      "POST /ipc/app_startup_info HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5;" +
          std::string(70'000, 'e') + "\r\n",
      "GET / HTTP/1.1\r\n" + host + "Bad Header Without Colon\r\n\x00\x01\r\n\r\n",
      "GET / HTTP/1.1\r\n" + host + "\r\n" + random_bytes(random, 512) + "GET / HTTP/1.1\r\n" + host + "\r\n",
  };
  for (auto& bytes : keyless_inputs(port)) out.push_back(std::move(bytes));
  return out;
}

std::vector<std::string> line_inputs(Random& random) {
  return {
      random_bytes(random, 1 + random() % 2048) + "\n",
      std::string(1 << 20, 'l'),
      "{\"token\":\"00000000000000000000000000000000\",\"path\":\"/tmp\"}\n",
      "{\"token\":null}\n",
      "[1,\"x\",3]\n",
      std::string(10'000, '[') + "\n",
      "\n\n\n",
      std::string("{\"token\":\"a\0b\"}\n", 16),
  };
}

// One WebSocket frame; `length_override` writes a length field that the payload does not match.
std::string ws_frame(int opcode, const std::string& payload, bool fin = true, bool masked = true,
                     std::optional<std::uint64_t> length_override = std::nullopt) {
  std::string out;
  out += static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0f));
  std::uint64_t length = length_override.value_or(payload.size());
  char mask_bit = masked ? 0x80 : 0;
  if (length < 126) {
    out += static_cast<char>(mask_bit | length);
  } else if (length < 65536) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xff);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xff);
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) out.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) out += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
  return out;
}

std::string ws_handshake(std::uint16_t port) {
  return "GET /ipc/ws HTTP/1.1\r\n" + host_line(port) + "Origin: http://127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

std::vector<std::string> ws_inputs(Random& random) {
  std::string fragments = ws_frame(1, std::string(70'000, 'f'), false);
  for (int i = 0; i < 20; ++i) fragments += ws_frame(0, std::string(70'000, 'f'), false);
  return {
      ws_frame(3, "reserved opcode"),
      ws_frame(0xB, "reserved control"),
      ws_frame(1, "{\"key\":\"x\"}", true, false),  // unmasked
      ws_frame(2, "", true, true, 0x7fffffffffffffffull),
      ws_frame(1, std::string(2 << 20, 'o')),
      fragments,
      ws_frame(0, "continuation with no start"),
      ws_frame(9, std::string(200, 'p')),  // a control frame past 125 bytes
      ws_frame(8, "\x03\xe7"),             // close with a reserved code
      ws_frame(1, "\xff\xfe\xfd"),         // text that is not UTF-8
      ws_frame(1, "{\"listen\":\"app-open-path\"}") + ws_frame(1, "{\"claim\":1}"),
      ws_frame(1, "{\"key\":\"00000000000000000000000000000000\"}") + ws_frame(1, "{\"listen\":\"x\"}"),
      ws_frame(1, std::string(10'000, '[')),
      ws_frame(1, random_bytes(random, 300)),
  };
}

enum class Delivery { Whole, HalfClosed, Slow, Abrupt };

// Writes `bytes` the way `delivery` says and gives whatever came back.
std::string deliver(std::uint16_t port, const std::string& prefix, const std::string& bytes, Delivery delivery) {
  RawSocket socket(port);
  if (!socket.connected()) return {};
  if (!prefix.empty()) {
    socket.send(prefix);
    socket.read_all(std::chrono::milliseconds(300), 4096);
  }
  switch (delivery) {
    case Delivery::Whole: socket.send(bytes); break;
    case Delivery::HalfClosed:
      socket.send(bytes.substr(0, bytes.size() / 2));
      socket.shutdown_write();
      break;
    case Delivery::Slow:
      // A slow writer: a few bytes at a time, bounded in count.
      for (std::size_t at = 0; at < bytes.size() && at < 40; at += 4) {
        if (!socket.send(bytes.substr(at, 4))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      break;
    case Delivery::Abrupt: socket.send(bytes.substr(0, 16)); return {};
  }
  return socket.read_all(std::chrono::milliseconds(delivery == Delivery::HalfClosed ? 2000 : 500), 64 * 1024);
}

bool marker_set(ProgramUnderTest& program) {
  auto settings = program.call("settings_get_user", nlohmann::json::object());
  return settings.is_object() && settings.contains(kMarker);
}

TEST(LoopbackFuzz, EveryServerSurvivesHostileBytesAndRunsNothingWithoutTheKey) {
  const auto seed = testing::sweep_seed();
  SCOPED_TRACE(testing::seed_note(seed));
  Random random(seed);
  // ZUVO_FUZZ_ROUNDS lengthens the long mode, to see whether the memory levels off (with
  // ASAN_OPTIONS=quarantine_size_mb=0, or ZUVO_TEST_PROGRAM naming a release build, freed memory is
  // not held back by the address sanitizer).
  const char* asked = std::getenv("ZUVO_FUZZ_ROUNDS");
  const int rounds = testing::long_sweeps() && asked ? std::max(1, std::atoi(asked)) : testing::sweep_count(2, 40);
  ProgramUnderTest program;

  // The command that stands for "anything run" works with the key.
  ASSERT_TRUE(program.call("settings_set_user", {{"key", "fuzzProbe"}, {"value", 1}}).is_null());
  ASSERT_EQ(program.call("settings_get_user", nlohmann::json::object()).value("fuzzProbe", 0), 1);

  auto servers = testing::registered_servers(program);
  std::set<std::string> names;
  for (const auto& server : servers) names.insert(server.name);
  for (const char* expected :
       {"bridge", "single-instance listener", "media server", "hooks receiver", "browser tools endpoint"})
    ASSERT_TRUE(names.contains(expected)) << expected << " was not found";
  for (auto& other : testing::unregistered_servers(program, servers)) servers.push_back(other);

  const auto rss_start = testing::rss_kib(program.pid());
  std::int64_t rss_peak = rss_start;
  std::map<std::string, int> inputs_sent;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The servers are fed at the same time, each from its own thread and its own seeded generator:
    // most of a server's time goes to waiting for answers to inputs it holds open.
    std::vector<std::uint64_t> server_seeds;
    for (std::size_t s = 0; s < servers.size(); ++s) server_seeds.push_back(random());
    std::vector<int> sent(servers.size(), 0);
    std::vector<std::thread> feeders;
    for (std::size_t s = 0; s < servers.size(); ++s) {
      feeders.emplace_back([&, s] {
        const auto& server = servers[s];
        SCOPED_TRACE(testing::seed_note(seed) + ", round " + std::to_string(round) + ", " + server.name);
        Random own(server_seeds[s]);
        struct Input {
          std::string prefix, bytes;
          bool whole = false;
        };
        std::vector<Input> inputs;
        if (server.protocol == testing::Protocol::Line) {
          for (auto& bytes : line_inputs(own)) inputs.push_back({"", bytes});
        } else {
          for (auto& bytes : http_inputs(own, server.port)) inputs.push_back({"", bytes});
          if (server.websocket)
            for (auto& bytes : ws_inputs(own)) inputs.push_back({ws_handshake(server.port), bytes});
          for (auto& bytes : keyless_inputs(server.port)) inputs.push_back({"", bytes, true});
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          auto delivery = inputs[i].whole ? Delivery::Whole : static_cast<Delivery>(own() % 4);
          auto answer = deliver(server.port, inputs[i].prefix, inputs[i].bytes, delivery);
          ++sent[s];
          EXPECT_FALSE(server.ran_without_key(answer)) << "input " << i << " ran without the key: " << answer.substr(0, 80);
        }
      });
    }
    for (auto& feeder : feeders) feeder.join();
    for (std::size_t s = 0; s < servers.size(); ++s) inputs_sent[servers[s].name] += sent[s];
    ASSERT_TRUE(program.running()) << "the program ended; its standard error:\n" << program.stderr_text();
    // Every server answers a good request after the round, and nothing ran without the key.
    for (const auto& server : servers) EXPECT_TRUE(server.answers()) << server.name << " no longer answers";
    EXPECT_FALSE(marker_set(program)) << "a command ran without the key";
    const auto rss = testing::rss_kib(program.pid());
    rss_peak = std::max(rss_peak, rss);
    // Flushed, so a long run written to a file shows its curve while it runs; the test's own
    // resident set beside it, to tell a leak in the program from one in the fuzzer.
    if (testing::long_sweeps())
      std::cout << "loopback fuzz round " << round + 1 << ": RSS " << rss << " KiB (test process "
                << testing::rss_kib(::getpid()) << " KiB)" << std::endl;
  }

  // Idle connections past each server's cap are closed, and a good request still gets through.
  for (const auto& server : servers) {
    if (!server.waiting_cap) continue;
    SCOPED_TRACE(server.name);
    const int sockets_before = testing::socket_count(program.pid());
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (std::size_t i = 0; i < server.waiting_cap + 64; ++i) {
      idle.push_back(std::make_unique<RawSocket>(server.port));
      idle.back()->send("G");
    }
    EXPECT_TRUE(server.answers()) << "no answer while idle connections fill the server";
    int held = 0;
    for (int poll = 0; poll < 100; ++poll) {
      held = testing::socket_count(program.pid()) - sockets_before;
      if (held <= static_cast<int>(server.waiting_cap) + 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(held, static_cast<int>(server.waiting_cap) + 2) << "idle connections held past the cap";
  }
  EXPECT_TRUE(program.running());
  // A leak of the inputs' size per round would pass this bound in the long mode.
  EXPECT_LT(rss_peak - rss_start, 400 * 1024) << "memory grew from " << rss_start << " KiB to " << rss_peak << " KiB";

  auto exit_code = program.stop();
  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(testing::has_fault_report(program.stderr_text())) << program.stderr_text();
  std::cout << "loopback fuzz: " << rounds << " rounds (seed " << seed << ");";
  for (const auto& [name, count] : inputs_sent) std::cout << " " << name << " " << count << " inputs;";
  std::cout << " RSS " << rss_start << " -> peak " << rss_peak << " KiB\n";
}

}  // namespace
}  // namespace zuvo
