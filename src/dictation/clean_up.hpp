// The raw transcript made into the text the user gets: fillers out, dictionary corrections in,
// spacing tidied, a closing full stop.
#pragma once

#include <string>
#include <string_view>

#include "dictation/corrections.hpp"

namespace zuvo::dictation {

struct CleanUpOptions {
  bool clean_fillers = true;
  bool punctuate = true;
};

std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const CompiledCorrections& corrections);
// The same with the corrections compiled for this call alone.
std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const Corrections& corrections);

// White space before , . ! ? ; : removed, runs of two or more white-space characters made one
// space, both ends trimmed (Unicode white space throughout).
std::string tidy_spacing(std::string_view text);

// The corrections compiled for this call alone and applied (CompiledCorrections::apply).
std::string apply_corrections(std::string_view text, const Corrections& corrections);

}  // namespace zuvo::dictation
