// The ducking thread "zuvo-dictation-duck": lowers every other program's playback streams while a
// take listens and gives each back its whole saved volume. Of the requests waiting at once only the
// newest is carried out. While streams are lowered their saved volumes are also kept in a file, so
// that a crash does not leave other programs quiet: the next start gives them back.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "dictation/ports.hpp"
#include "platform/pulse_volumes.hpp"

namespace zuvo::dictation {

// Where the saved volumes are kept while ducked: `<data>/voice/duck.json`.
std::filesystem::path duck_journal_path(const std::filesystem::path& data_folder);

// Gives the streams named in a journal left by a crash their saved volume back (those still playing
// for the same program) and removes the journal. Nothing is reported. The worker does this first.
void restore_from_duck_journal(const std::filesystem::path& journal);

class DuckWorker final : public Ducker {
 public:
  // `journal`: where saved volumes are kept while ducked (a crash's journal there is restored
  // first); none keeps them in memory only.
  explicit DuckWorker(std::optional<std::filesystem::path> journal);
  ~DuckWorker() override;
  DuckWorker(const DuckWorker&) = delete;
  DuckWorker& operator=(const DuckWorker&) = delete;

  void duck(float factor) override;
  void restore() override;
  bool restore_and_wait(std::chrono::milliseconds limit) override;

 private:
  struct Duck {
    float factor = 0.0F;
  };
  struct Restore {
    std::shared_ptr<std::promise<void>> reply;
  };
  using Command = std::variant<Duck, Restore>;

  // False when the worker is gone and the request was dropped.
  bool push(Command command);
  void run();
  void lower_others(float factor);
  void give_back();

  std::optional<std::filesystem::path> journal_;
  pid_t own_pid_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Command> queue_;
  bool closing_ = false;

  // The worker thread's alone: each lowered stream with its volume before.
  std::vector<platform::PlaybackStream> lowered_;

  std::thread thread_;
};

}  // namespace zuvo::dictation
