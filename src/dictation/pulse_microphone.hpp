// The microphone on the sound server: which source a take opens (by its description, else the
// server's default), its "mic: opened" line, and the stream that feeds the take buffer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dictation/mic_worker.hpp"

namespace zuvo::dictation {

class DictationLog;

CaptureOpener pulse_capture_opener(std::shared_ptr<DictationLog> log);

// The names a user can pick: the sources' descriptions, sorted, each once; none without a server.
std::vector<std::string> list_microphones();

}  // namespace zuvo::dictation
