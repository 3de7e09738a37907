// The bridge against the limit of its design, side by side in one run:
//   - a trivial command over a kept-alive HTTP connection through the bridge (all checks, the
//     dispatcher, an io thread lent to the command or else the runtime pool) against a bare Beast
//     handler on the same library and the same number of io threads that answers at once; with
//     eight connections most commands find no lent thread free and run on the runtime;
//   - 64 KiB events from the back end to a listening page over the WebSocket, against the same
//     library writing ready frames of the same size.
// Run: scripts/build bench && build/bench/bridge_bench
#include <benchmark/benchmark.h>

#include <optional>
#include <semaphore>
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

constexpr int kEventBatch = 32;
constexpr std::size_t kEventBytes = 64 * 1024;

// The limit for events: the same library writing a ready event frame to the socket as one message,
// kEventBatch times for every message the client sends; no hub, no queue, no serialisation.
class BareEventServer {
 public:
  BareEventServer() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    frame_ = std::make_shared<const std::string>(R"({"event":"bench","payload":")" + std::string(kEventBytes, 'e') +
                                                 "\"}");
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~BareEventServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket socket, std::shared_ptr<const std::string> frame) : ws(std::move(socket)), frame(std::move(frame)) {}
    beast::websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::shared_ptr<const std::string> frame;
    void read() {
      ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return;
        self->buffer.clear();
        self->write(kEventBatch);
      });
    }
    void write(int remaining) {
      if (remaining == 0) return read();
      ws.async_write(asio::buffer(*frame), [self = shared_from_this(), remaining](beast::error_code ec, std::size_t) {
        if (!ec) self->write(remaining - 1);
      });
    }
  };
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      socket.set_option(tcp::no_delay(true));
      auto session = std::make_shared<Session>(std::move(socket), frame_);
      session->ws.auto_fragment(false);
      session->ws.async_accept([session](beast::error_code ec) {
        if (!ec) session->read();
      });
      accept();
    });
  }
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::shared_ptr<const std::string> frame_;
  std::thread thread_;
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
  BareEventServer bare_events;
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

// A page's socket to `port`; `key` empty: no key message is sent.
struct BenchPage {
  BenchPage(std::uint16_t port, const std::string& key) : ws(io) {
    beast::get_lowest_layer(ws).connect({asio::ip::make_address_v4("127.0.0.1"), port});
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true));
    ws.set_option(beast::websocket::stream_base::decorator([&](beast::websocket::request_type& request) {
      request.set(http::field::origin, "http://127.0.0.1:" + std::to_string(port));
    }));
    ws.read_message_max(1 << 20);
    ws.handshake("127.0.0.1:" + std::to_string(port), "/ipc/ws");
    if (key.empty()) return;
    ws.write(asio::buffer(nlohmann::json{{"key", key}}.dump()));
    ws.read(buffer);  // ready
  }
  ~BenchPage() { beast::get_lowest_layer(ws).close(); }
  // Reads kEventBatch messages; their bytes.
  std::size_t read_batch() {
    std::size_t bytes = 0;
    for (int i = 0; i < kEventBatch; ++i) {
      buffer.clear();
      ws.read(buffer);
      bytes += buffer.size();
    }
    return bytes;
  }
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
};

void BM_Events_64KiB_Bridge(benchmark::State& state) {
  auto& w = world();
  BenchPage page(w.bridge->port(), w.app->invoke_key());
  page.ws.write(asio::buffer(std::string(R"({"listen":"bench"})")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the listen is handled
  const nlohmann::json payload = std::string(kEventBytes, 'e');
  // One emitting thread for the whole run, woken once per batch as the reference's io thread is
  // woken by the client's message.
  std::counting_semaphore<> batches(0);
  std::jthread emitter([&](std::stop_token stop) {
    for (;;) {
      batches.acquire();
      if (stop.stop_requested()) return;
      for (int i = 0; i < kEventBatch; ++i) w.app->emit("bench", payload);
    }
  });
  std::size_t bytes = 0;
  for (auto _ : state) {
    batches.release();
    bytes += page.read_batch();
  }
  emitter.request_stop();
  batches.release();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Events_64KiB_BareBeast(benchmark::State& state) {
  BenchPage page(world().bare_events.port(), "");
  std::size_t bytes = 0;
  for (auto _ : state) {
    page.ws.write(asio::buffer(std::string("go")));
    bytes += page.read_batch();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_Events_64KiB_BareBeast)->UseRealTime();
BENCHMARK(BM_Events_64KiB_Bridge)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
