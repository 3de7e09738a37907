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
  std::shared_future<std::shared_ptr<const CompiledCorrections>> built;
  std::promise<std::shared_ptr<const CompiledCorrections>> promise;
  std::shared_ptr<const Entry> ours;
  {
    std::lock_guard lock(mutex_);
    if (last_ && last_->corrections == corrections) {
      built = last_->built;
    } else {
      ours = std::make_shared<const Entry>(Entry{corrections, promise.get_future().share()});
      last_ = ours;
      ++compile_count_;
    }
  }
  if (built.valid()) return built.get();
  // Built outside the lock: a take asking for another dictionary need not wait for this one.
  try {
    auto compiled = std::make_shared<const CompiledCorrections>(corrections);
    promise.set_value(compiled);
    return compiled;
  } catch (...) {
    // Those waiting for this compile get its failure rather than waiting for ever, and the next
    // take compiles again.
    promise.set_exception(std::current_exception());
    std::lock_guard lock(mutex_);
    if (last_ == ours) last_.reset();
    throw;
  }
}

bool CorrectionsCache::ready(const Corrections& corrections) const {
  std::lock_guard lock(mutex_);
  return last_ && last_->corrections == corrections &&
         last_->built.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::uint64_t CorrectionsCache::compile_count() const {
  std::lock_guard lock(mutex_);
  return compile_count_;
}

}  // namespace zuvo::dictation
