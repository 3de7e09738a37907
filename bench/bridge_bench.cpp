// The bridge against the limit of its design, side by side in one run:
//   - a trivial command over a kept-alive HTTP connection through the bridge (all checks, the
//     dispatcher, the runtime pool and back) against a bare Beast handler on the same library and
//     the same number of io threads that answers at once;
//   - 64 KiB events from the back end to a listening page over the WebSocket.
// Run: scripts/build bench && build/bench/bridge_bench
#include <benchmark/benchmark.h>

#include <thread>

#include "bridge/bridge.hpp"
#include "common/boost.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace zuvo;

constexpr unsigned kIoThreads = 2;

commands::Reply trivial(commands::CommandContext&) { return commands::Reply::success(nullptr); }
const commands::Binding kBindings[] = {{"terminal_list", trivial}};

// The limit: the same server library answering "null" from the io thread, no checks, no hops.
class BareServer {
 public:
  BareServer() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    accept();
    for (unsigned i = 0; i < kIoThreads; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~BareServer() {
    io_.stop();
    for (auto& t : threads_) t.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
    void read() {
      request = {};
      http::async_read(stream, buffer, request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return;
        self->response = {http::status::ok, 11};
        self->response.set(http::field::content_type, "application/json");
        self->response.body() = "null";
        self->response.keep_alive(true);
        self->response.prepare_payload();
        http::async_write(self->stream, self->response, [self](beast::error_code ec, std::size_t) {
          if (!ec) self->read();
        });
      });
    }
  };
  void accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      std::make_shared<Session>(std::move(socket))->read();
      accept();
    });
  }
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::vector<std::thread> threads_;
};

struct World {
  World() {
    app = App::create({.main_thread_inline = true});
    auto dispatcher = std::make_shared<commands::Dispatcher>(app, kBindings);
    bridge = std::move(*bridge::Bridge::start(app, dispatcher, {.io_threads = kIoThreads}));
  }
  std::shared_ptr<App> app;
  std::unique_ptr<bridge::Bridge> bridge;
  BareServer bare;
};

World& world() {
  static World instance;
  return instance;
}

void round_trips(benchmark::State& state, std::uint16_t port, const std::string& key) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  stream.socket().set_option(tcp::no_delay(true));
  http::request<http::string_body> request{http::verb::post, "/ipc/terminal_list", 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::origin, "http://127.0.0.1:" + std::to_string(port));
  request.set("X-Zuvo-Key", key);
  request.body() = "{}";
  request.prepare_payload();
  beast::flat_buffer buffer;
  for (auto _ : state) {
    http::write(stream, request);
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    if (response.result_int() != 200) state.SkipWithError("the command failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Command_Bridge(benchmark::State& state) {
  round_trips(state, world().bridge->port(), world().app->invoke_key());
}
void BM_Command_BareBeast(benchmark::State& state) { round_trips(state, world().bare.port(), "unused"); }

BENCHMARK(BM_Command_BareBeast)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Command_Bridge)->UseRealTime()->Threads(1)->Threads(8);

void BM_Events_64KiB(benchmark::State& state) {
  auto& w = world();
  auto port = w.bridge->port();
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect({asio::ip::make_address_v4("127.0.0.1"), port});
  ws.set_option(beast::websocket::stream_base::decorator([&](beast::websocket::request_type& request) {
    request.set(http::field::origin, "http://127.0.0.1:" + std::to_string(port));
  }));
  ws.read_message_max(1 << 20);
  ws.handshake("127.0.0.1:" + std::to_string(port), "/ipc/ws");
  ws.write(asio::buffer(nlohmann::json{{"key", w.app->invoke_key()}}.dump()));
  beast::flat_buffer buffer;
  ws.read(buffer);  // ready
  ws.write(asio::buffer(std::string(R"({"listen":"bench"})")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the listen is handled
  const nlohmann::json payload = std::string(64 * 1024, 'e');
  constexpr int kBatch = 32;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::jthread emitter([&] {
      for (int i = 0; i < kBatch; ++i) w.app->emit("bench", payload);
    });
    for (int i = 0; i < kBatch; ++i) {
      buffer.clear();
      ws.read(buffer);
      bytes += buffer.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  beast::get_lowest_layer(ws).close();
}
BENCHMARK(BM_Events_64KiB)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
