/*
 * Makes the error returned when the main thread misses the time limit.
 */
#include "window/on_window_thread.hpp"

namespace zuvo::window {

CommandError window_did_not_answer() { return CommandError::internal("the window did not answer in time"); }

}  // namespace zuvo::window
