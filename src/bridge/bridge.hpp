// The bridge: one HTTP/1.1 + WebSocket server on 127.0.0.1 (port chosen by the system) through
// which the pages reach the back end, in place of a desktop web-view framework's command bridge.
//
//   POST /ipc/<command>   headers X-Zuvo-Key and Origin; body: the JSON object of arguments
//                         (chat_file_put: the raw bytes, name in x-zuvo-name). 200 with the value,
//                         400 with the failure value; 403 for the bridge's own refusals (Host,
//                         Origin, key, preflight), 413 for size. Framework operations use the same
//                         road with their "plugin:<plugin>|<command>" names (framework_ops.hpp).
//   GET /ipc/ws           the page's WebSocket (wire.hpp).
//   GET anything else     the embedded front end (asset_responder.hpp).
//
// `start` installs the bridge's hub as the application's EventHub. The window hands its framework
// host over with set_framework_host once it exists; the page's origin is `origin()`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_core.hpp"

namespace zuvo::bridge {

struct BridgeOptions {
  std::shared_ptr<const AssetSource> assets;  // null: no front end is served
  BridgeLimits limits;
  unsigned io_threads = 2;
  bool test_operations = false;  // see FrameworkOps
};

class Bridge {
 public:
  static Result<std::unique_ptr<Bridge>> start(std::shared_ptr<App> app,
                                               std::shared_ptr<commands::Dispatcher> dispatcher,
                                               BridgeOptions options);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  std::uint16_t port() const { return core_->port; }
  // "http://127.0.0.1:<port>": the origin of the pages and the base of every request.
  const std::string& origin() const { return core_->origin; }
  const std::shared_ptr<PageHub>& hub() const { return core_->hub; }
  void set_framework_host(std::shared_ptr<FrameworkHost> host);

  // Closes every connection and joins the io threads; later answers of running commands are dropped.
  void stop();

 private:
  Bridge() = default;
  void accept();

  std::shared_ptr<BridgeCore> core_;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  std::unique_ptr<boost::asio::steady_timer> accept_pause_;  // on the acceptor's strand
  std::vector<std::thread> threads_;
  bool stopped_ = false;
};

}  // namespace zuvo::bridge
