// Native questions the back end asks the user. The window supplies GTK dialogs; without a window
// the headless host answers.
#pragma once

#include <string>

namespace zuvo {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Shows `text` titled "ZUVOFORGE"; with `ask`, Yes and No (No the default). True for Yes.
  virtual bool message_box(const std::string& text, bool ask) = 0;
};

// No window: the text goes to standard error and the answer is No, unless the environment's
// ZUVO_TEST_DIALOG_ANSWER is "yes" (the seam by which tests answer).
class HeadlessDialogs final : public DialogHost {
 public:
  bool message_box(const std::string& text, bool ask) override;
};

}  // namespace zuvo
