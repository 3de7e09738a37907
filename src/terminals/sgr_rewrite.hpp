// Rewrites text attributes on the way to the screen model so that exactly the text a program drew
// faint is marked italic there: screen reading tells dimmed hints from real text by it.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::terminals {

struct SgrRewrite {
  std::string text;  // for the screen model
  std::string tail;  // an unfinished escape sequence held back for the next batch
};

SgrRewrite sgr_rewrite(std::string_view held_tail, std::string_view batch);

}  // namespace zuvo::terminals
