/*
 * Prints each message and reads the environment anew for each question, so the answer can change
 * between calls.
 */
#include "runtime/dialogs.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace zuvo {

bool HeadlessDialogs::message_box(const std::string& text, bool ask) {
  std::cerr << text << '\n';
  if (!ask) return false;
  const char* answer = std::getenv("ZUVO_TEST_DIALOG_ANSWER");
  return answer && std::string_view(answer) == "yes";
}

}  // namespace zuvo
