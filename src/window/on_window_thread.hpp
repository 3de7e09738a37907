// Runs a closure on the main thread (the one that drives GTK) and waits for its result at most 5 s.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "common/command_error.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::window {

inline constexpr std::chrono::seconds kWindowThreadWait{5};

CommandError window_did_not_answer();

template <typename T>
Result<T> on_window_thread(App& app, std::function<Result<T>()> work) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  app.post_main([promise, work = std::move(work)] { promise->set_value(work()); });
  if (future.wait_for(kWindowThreadWait) != std::future_status::ready) return std::unexpected(window_did_not_answer());
  return future.get();
}

}  // namespace zuvo::window
