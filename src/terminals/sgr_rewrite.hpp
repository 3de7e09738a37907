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

// The text for the screen model: a view of `batch` itself when nothing in it changes (no faint or
// italic attribute, no unfinished sequence at its end, nothing held back before it), else of
// `scratch`, which then holds the rewritten text. `tail` gets what is held back for the next batch.
std::string_view sgr_rewrite(std::string_view held_tail, std::string_view batch, std::string& scratch,
                             std::string& tail);

SgrRewrite sgr_rewrite(std::string_view held_tail, std::string_view batch);

}  // namespace zuvo::terminals
