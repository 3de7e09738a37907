#include "dictation/duck_worker.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/json_depth.hpp"
#include "platform/named_thread.hpp"
#include "platform/private_file.hpp"
#include "platform/pulse_connection.hpp"

namespace zuvo::dictation {

namespace {

std::string journal_text(const std::vector<platform::PlaybackStream>& streams) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& stream : streams) {
    list.push_back({{"index", stream.index},
                    {"pid", stream.process_id ? nlohmann::json(*stream.process_id) : nlohmann::json()},
                    {"volume", stream.volume}});
  }
  return nlohmann::json{{"streams", std::move(list)}}.dump();
}

std::vector<platform::PlaybackStream> read_journal(const std::filesystem::path& journal) {
  std::vector<platform::PlaybackStream> streams;
  std::ifstream in(journal, std::ios::binary);
  if (!in) return streams;
  std::stringstream text;
  text << in.rdbuf();
  auto json = json_parse_bounded(text.str());
  if (!json || !json->is_object() || !json->contains("streams") || !(*json)["streams"].is_array()) return streams;
  for (const auto& entry : (*json)["streams"]) {
    try {
      platform::PlaybackStream stream{.index = entry.at("index").get<std::uint32_t>()};
      if (entry.at("pid").is_number_integer()) stream.process_id = entry.at("pid").get<pid_t>();
      stream.volume = entry.at("volume").get<std::vector<std::uint32_t>>();
      streams.push_back(std::move(stream));
    } catch (const nlohmann::json::exception&) {
      // An entry that is not what this program wrote is left alone.
    }
  }
  return streams;
}

bool silent(const std::vector<std::uint32_t>& volume) {
  return std::all_of(volume.begin(), volume.end(), [](auto channel) { return channel == 0; });
}

}  // namespace

std::filesystem::path duck_journal_path(const std::filesystem::path& data_folder) {
  return data_folder / "voice" / "duck.json";
}

void restore_from_duck_journal(const std::filesystem::path& journal) {
  std::error_code ignored;
  if (!std::filesystem::exists(journal, ignored)) return;
  auto saved = read_journal(journal);
  auto connection = platform::PulseConnection::connect("ZUVOFORGE");
  // Without the server the streams are gone with it; the journal is kept for a later start.
  if (!connection) return;
  auto present = platform::list_playback_streams(**connection);
  if (!present) return;
  for (const auto& stream : saved) {
    // An index the server gave to another program's stream since is not ours to change.
    bool same = std::any_of(present->begin(), present->end(), [&](const auto& now) {
      return now.index == stream.index && now.process_id == stream.process_id;
    });
    if (same) (void)platform::set_playback_volume(**connection, stream.index, stream.volume);
  }
  std::filesystem::remove(journal, ignored);
}

DuckWorker::DuckWorker(std::optional<std::filesystem::path> journal)
    : journal_(std::move(journal)), own_pid_(::getpid()) {
  try {
    thread_ = std::thread([this] {
      platform::name_this_thread("zuvo-dictation-duck");
      if (journal_) restore_from_duck_journal(*journal_);
      run();
    });
  } catch (const std::system_error&) {
    // Dictation works without ducking: every request is then dropped.
  }
}

DuckWorker::~DuckWorker() {
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
  }
  queue_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool DuckWorker::push(Command command) {
  std::lock_guard lock(queue_mutex_);
  if (!thread_.joinable() || closing_) return false;
  queue_.push_back(std::move(command));
  queue_changed_.notify_one();
  return true;
}

void DuckWorker::duck(float factor) { (void)push(Duck{factor}); }

void DuckWorker::restore() { (void)push(Restore{}); }

bool DuckWorker::restore_and_wait(std::chrono::milliseconds limit) {
  auto reply = std::make_shared<std::promise<void>>();
  auto answered = reply->get_future();
  if (!push(Restore{reply})) return false;
  return answered.wait_for(limit) == std::future_status::ready;
}

void DuckWorker::run() {
  for (;;) {
    std::deque<Command> batch;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      // Closed: what is lowered stays so; the process is ending and its journal tells the next start.
      if (queue_.empty()) return;
      batch.swap(queue_);
    }
    // A burst settles on its newest request; every reply in it is answered after that one ran.
    if (auto* duck = std::get_if<Duck>(&batch.back())) {
      if (lowered_.empty()) lower_others(duck->factor);
    } else {
      give_back();
    }
    for (auto& command : batch) {
      if (auto* restore = std::get_if<Restore>(&command); restore && restore->reply) restore->reply->set_value();
    }
  }
}

void DuckWorker::lower_others(float factor) {
  auto connection = platform::PulseConnection::connect("ZUVOFORGE");
  if (!connection) return;
  auto streams = platform::list_playback_streams(**connection);
  if (!streams) return;
  std::vector<platform::PlaybackStream> others;
  for (auto& stream : *streams) {
    if (stream.process_id == own_pid_ || silent(stream.volume)) continue;
    others.push_back(std::move(stream));
  }
  if (others.empty()) return;
  // Written before any stream is lowered, so a crash in between still finds every volume.
  if (journal_) (void)platform::replace_private_file(*journal_, journal_text(others));
  for (auto& stream : others) {
    if (platform::set_playback_volume(**connection, stream.index, platform::scale_volume(stream.volume, factor))) {
      lowered_.push_back(std::move(stream));
    }
  }
  if (!journal_) return;
  std::error_code ignored;
  if (lowered_.empty()) std::filesystem::remove(*journal_, ignored);
  else if (lowered_.size() != others.size()) (void)platform::replace_private_file(*journal_, journal_text(lowered_));
}

void DuckWorker::give_back() {
  if (lowered_.empty()) return;
  auto connection = platform::PulseConnection::connect("ZUVOFORGE");
  if (connection) {
    // A stream that ended meanwhile refuses; the rest still get theirs.
    for (const auto& stream : lowered_) (void)platform::set_playback_volume(**connection, stream.index, stream.volume);
    std::error_code ignored;
    if (journal_) std::filesystem::remove(*journal_, ignored);
  }
  lowered_.clear();
}

}  // namespace zuvo::dictation
