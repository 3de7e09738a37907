/*
 * Serves a take's microphone from one worker thread: open() and stop() only queue commands, and
 * run() handles them first in, first out. Open clears the shared TakeBuffer and lets a capture
 * stream or the test recording fill it; Stop ends the source and hands the samples over through a
 * promise. The stream, sample rate and playback thread belong to the worker, while other threads
 * read the atomic level and open flag.
 */
#include "dictation/mic_worker.hpp"

#include <chrono>
#include <cmath>

#include "dictation/dictation_log.hpp"
#include "dictation/wav_reader.hpp"
#include "platform/named_thread.hpp"

namespace zuvo::dictation {

namespace {

// The test recording's level as it would sound now: the peak of the 30 ms window at the playing
// position, 0 past its end.
void play_levels(std::vector<float> samples, std::uint32_t rate, std::shared_ptr<TakeBuffer> buffer,
                 std::shared_ptr<std::atomic<bool>> playing) {
  platform::name_this_thread("zuvo-dictation-file");
  // At 16000 Hz this is 480 samples. Rates below 34 Hz would give 0, hence the minimum of one
  // sample.
  std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(rate) * 30 / 1000);
  auto start = std::chrono::steady_clock::now();
  while (playing->load()) {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The position comes from the clock rather than from counted rounds, so late wake-ups do not
    // add up. After 0.5 s at 16000 Hz the window is 8000 to 8480.
    double position = std::floor(elapsed * rate);
    // Compared as doubles before the cast, since converting a value too large for size_t is
    // undefined. Past the end `from` equals `end`, the loop is skipped and the peak stays 0.
    std::size_t from = position >= static_cast<double>(samples.size()) ? samples.size()
                                                                        : static_cast<std::size_t>(position);
    std::size_t end = std::min(samples.size(), from + window);
    float peak = 0.0F;
    for (std::size_t i = from; i < end; ++i) peak = std::max(peak, std::fabs(samples[i]));
    buffer->level = peak;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace

MicWorker::MicWorker(CaptureOpener opener, std::optional<std::filesystem::path> test_recording,
                     std::shared_ptr<DictationLog> log)
    : opener_(std::move(opener)), test_recording_(std::move(test_recording)), log_(std::move(log)) {
  try {
    thread_ = std::thread([this] {
      platform::name_this_thread("zuvo-dictation-mic");
      run();
    });
  } catch (const std::system_error&) {
    // Without the worker no take opens: the engine's open check reports the microphone.
  }
}

// Commands already queued are still served before the thread ends, so an earlier stop() gets its
// answer.
MicWorker::~MicWorker() {
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
  }
  queue_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MicWorker::open(std::optional<std::string> device) {
  std::lock_guard lock(queue_mutex_);
  queue_.emplace_back(Open{std::move(device)});
  queue_changed_.notify_one();
}

std::future<std::optional<CapturedAudio>> MicWorker::stop() {
  Stop command;
  // The future must be taken before the promise moves into the queue with the command.
  auto answer = command.reply.get_future();
  std::lock_guard lock(queue_mutex_);
  // With no worker the promise is dropped at once and the future is broken.
  if (thread_.joinable() && !closing_) queue_.emplace_back(std::move(command));
  queue_changed_.notify_one();
  return answer;
}

void MicWorker::run() {
  for (;;) {
    Command command;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) break;
      command = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the queue lock, so callers of open() and stop() do not wait while a device
    // opens or closes.
    std::visit([this](auto& c) { handle(c); }, command);
  }
  // A take still open at closing is ended here, on the thread that owns the stream.
  stream_.reset();
  end_playback();
}

void MicWorker::handle(Open& command) {
  {
    std::lock_guard lock(buffer_->mutex);
    buffer_->samples.clear();
  }
  buffer_->level = 0.0F;
  if (test_recording_) {
    open_test_recording();
    return;
  }
  std::optional<std::string> device = command.device;
  // An empty device name counts as none and so means the default input.
  if (device && device->empty()) device.reset();
  std::expected<std::unique_ptr<CaptureStream>, std::string> stream = std::unexpected(std::string("no microphone"));
  // Without an opener the "no microphone" error set above stands.
  if (opener_) stream = opener_(device, buffer_);
  if (!stream) {
    log_->write("mic: did NOT open (" + device.value_or("the system's default") + "): " + stream.error());
    open_ = false;
    return;
  }
  // The new stream runs before the old one closes.
  stream_ = std::move(*stream);
  // Copied because Stop closes the stream before it needs the rate.
  sample_rate_ = stream_->sample_rate();
  open_ = true;
}

void MicWorker::handle(Stop& command) {
  // The source ends before the samples are taken, so no late block can land in the buffer after
  // the swap.
  stream_.reset();
  end_playback();
  open_ = false;
  // Reset only after the playback thread is joined, which could otherwise store one more peak over
  // the zero.
  buffer_->level = 0.0F;
  std::vector<float> samples;
  {
    std::lock_guard lock(buffer_->mutex);
    // Swapping takes the samples without copying them and leaves the buffer empty.
    samples.swap(buffer_->samples);
  }
  if (samples.empty()) {
    command.reply.set_value(std::nullopt);
  } else {
    command.reply.set_value(CapturedAudio{std::move(samples), sample_rate_});
  }
}

void MicWorker::open_test_recording() {
  auto audio = read_wav_mono(*test_recording_);
  if (!audio) {
    log_->write("mic: the test recording " + test_recording_->string() + " was not read: " + audio.error());
    open_ = false;
    return;
  }
  // The earlier playback must be joined first: assigning to a std::thread that is still joinable
  // ends the program.
  end_playback();
  playing_ = std::make_shared<std::atomic<bool>>(true);
  try {
    // The thread gets its own copy of the samples, made here. Moving them into the buffer first
    // would leave it an empty recording.
    playback_ = std::thread(play_levels, audio->samples, audio->sample_rate, buffer_, playing_);
  } catch (const std::system_error&) {
    // The take still gets the file's audio, only without a level.
  }
  {
    std::lock_guard lock(buffer_->mutex);
    buffer_->samples = std::move(audio->samples);
  }
  sample_rate_ = audio->sample_rate;
  open_ = true;
}

void MicWorker::end_playback() {
  // The flag is read once per round, so the join waits for about one 30 ms sleep at most. With no
  // playback running the whole call does nothing.
  if (playing_) playing_->store(false);
  if (playback_.joinable()) playback_.join();
  playing_.reset();
}

}  // namespace zuvo::dictation
