#include "dictation/corrections.hpp"

#include <algorithm>
#include <vector>

#include "common/utf8.hpp"

namespace zuvo::dictation {

namespace {

std::size_t char_count(std::string_view text) { return code_points(text).size(); }

// The heard forms longest first (in characters); equal lengths keep the map's order.
std::vector<std::string> heard_forms_longest_first(const Corrections& corrections) {
  std::vector<std::string> forms;
  forms.reserve(corrections.size());
  for (const auto& entry : corrections) forms.push_back(entry.first);
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return char_count(a) > char_count(b); });
  return forms;
}

}  // namespace

CompiledCorrections::CompiledCorrections(Corrections corrections)
    : corrections_(std::move(corrections)), matcher_(heard_forms_longest_first(corrections_)) {
  for (const auto& [heard, written] : corrections_) written_[unicode_lower(heard)] = written;
}

std::string CompiledCorrections::apply(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (auto match = matcher_.find(text, copied)) {
    out.append(text.substr(copied, match->begin - copied));
    std::string_view found = text.substr(match->begin, match->end - match->begin);
    auto hit = written_.find(unicode_lower(found));
    out.append(hit != written_.end() ? std::string_view(hit->second) : found);
    copied = match->end;
  }
  out.append(text.substr(copied));
  return out;
}

std::shared_ptr<const CompiledCorrections> CorrectionsCache::compiled(const Corrections& corrections) {
  {
    std::lock_guard lock(mutex_);
    if (last_ && last_->corrections() == corrections) return last_;
  }
  // Built outside the lock: another take's clean-up need not wait for this one's compile.
  auto built = std::make_shared<const CompiledCorrections>(corrections);
  std::lock_guard lock(mutex_);
  last_ = built;
  return built;
}

}  // namespace zuvo::dictation
