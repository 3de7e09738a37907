// The raw transcript made into the text the user gets: fillers out, dictionary corrections in,
// spacing tidied, a closing full stop.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zuvo::dictation {

using Corrections = std::map<std::string, std::string>;

struct CleanUpOptions {
  bool clean_fillers = true;
  bool punctuate = true;
};

std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const Corrections& corrections);

// White space before , . ! ? ; : removed, runs of two or more white-space characters made one
// space, both ends trimmed (Unicode white space throughout).
std::string tidy_spacing(std::string_view text);

// Every heard form standing as a whole word, in any case, replaced by its written form; longer
// forms first, each part of the text replaced at most once.
std::string apply_corrections(std::string_view text, const Corrections& corrections);

}  // namespace zuvo::dictation
