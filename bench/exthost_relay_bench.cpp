// Frames through the extension host relay beside a direct loopback socket to the same host. Both
// run the echo host of tests/fixtures/exthost under Python: ours through exthost_send, the writer
// thread, the connection and the connection reader into the events queue; the reference writes the
// same frames on a socket of its own and reads the echoes with the same framing on a second thread.
// Goal: the relay's frames per second at least 0.5 times the direct socket's.
// Usage: exthost_relay_bench [frames]
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "../tests/support/temp_folder.hpp"
#include "exthost/host_connection.hpp"
#include "exthost/host_process.hpp"
#include "lsp/framing.hpp"
#include "platform/random.hpp"
#include "platform/spawn.hpp"

namespace zuvo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBatch = 100;
const std::filesystem::path kFakeHost = std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/fixtures/exthost/fake_host.py";

std::string payload(std::size_t i) { return fmt::format(R"({{"id":{},"method":"ping","params":"{}"}})", i, std::string(64, 'p')); }

double relay_rate(const std::filesystem::path& folder, std::size_t frames) {
  auto node = folder / "node";
  std::ofstream(node) << "#!/bin/sh\nif [ \"$1\" = --version ]; then echo v20.0.0; exit 0; fi\nexec /usr/bin/python3 '"
                      << kFakeHost.string() << "' \"$@\"\n";
  std::filesystem::permissions(node, std::filesystem::perms::owner_all);
  std::ofstream(folder / "host.cjs") << "echo\n";
  exthost::ExtHostState state;
  auto queue = std::make_shared<exthost::EventQueue>();
  auto started = exthost::exthost_spawn(state, {node, folder / "host.cjs", folder}, std::make_shared<exthost::ExtHostEmitter>(queue));
  if (!started) throw std::runtime_error(started.error().message());
  auto begin = Clock::now();
  std::thread sender([&] {
    for (std::size_t i = 0; i < frames; i += kBatch) {
      std::vector<std::string> batch;
      for (std::size_t j = i; j < std::min(frames, i + kBatch); ++j) batch.push_back(payload(j));
      if (!exthost::exthost_send(state, started->generation, batch)) throw std::runtime_error("send refused");
    }
  });
  std::size_t received = 0;
  while (received < frames) {
    for (const auto& event : queue->next_batch()) received += event.kind == exthost::ExtHostEvent::Kind::Message;
  }
  auto seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  sender.join();
  exthost::exthost_shutdown(state, std::chrono::milliseconds(0));
  return static_cast<double>(frames) / seconds;
}

double direct_rate(const std::filesystem::path& folder, std::size_t frames) {
  platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener.get(), 1) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no listener");
  }
  auto env = platform::current_environment();
  env.push_back(fmt::format("ZUVO_EXTHOST_PORT={}", ntohs(address.sin_port)));
  env.push_back("ZUVO_EXTHOST_TOKEN=" + platform::random_uuid_hex());
  auto child = platform::spawn_piped({.program = "python3", .path = "/usr/bin/python3",
                                      .args = {kFakeHost.string(), "--enable-source-maps", (folder / "host.cjs").string()},
                                      .env = env, .pipe_stdin = false, .pipe_stdout = false, .pipe_stderr = false});
  if (!child) throw std::runtime_error("python3 did not start");
  platform::UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  exthost::HostSocket socket(platform::UniqueFd(::dup(connection.get())), std::nullopt);
  lsp::FrameReader reader(socket, exthost::kConnectionBuffer);
  (void)reader.next();  // the token frame
  auto begin = Clock::now();
  std::thread sender([&] {
    for (std::size_t i = 0; i < frames; i += kBatch) {
      std::string bytes;
      for (std::size_t j = i; j < std::min(frames, i + kBatch); ++j) bytes += lsp::frame_message(payload(j));
      for (std::string_view rest = bytes; !rest.empty();) {
        auto wrote = ::send(connection.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (wrote <= 0) throw std::runtime_error("write failed");
        rest.remove_prefix(static_cast<std::size_t>(wrote));
      }
    }
  });
  for (std::size_t received = 0; received < frames; ++received) {
    if (reader.next().kind != lsp::FrameRead::Kind::Message) throw std::runtime_error("the host ended");
  }
  auto seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  sender.join();
  ::shutdown(connection.get(), SHUT_RDWR);
  platform::kill_session_tree(child->pid);
  (void)platform::wait_child_exit(child->pid);
  (void)platform::reap_child(child->pid);
  return static_cast<double>(frames) / seconds;
}

}  // namespace
}  // namespace zuvo

int main(int argc, char** argv) {
  std::size_t frames = argc > 1 ? std::stoul(argv[1]) : 20000;
  zuvo::testing::TempFolder folder;
  std::ofstream(folder.path() / "host.cjs") << "echo\n";
  // Alternating rounds, so a change of load on the machine touches both alike.
  double relay = 0, direct = 0;
  for (int round = 0; round < 3; ++round) {
    direct += zuvo::direct_rate(folder.path(), frames);
    relay += zuvo::relay_rate(folder.path(), frames);
  }
  std::printf("exthost relay: %.0f frames/s through exthost_send, %.0f frames/s on a direct socket, ratio %.2f (goal >= 0.5)\n",
              relay / 3, direct / 3, relay / direct);
  return 0;
}
