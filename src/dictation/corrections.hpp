// The dictionary's corrections made ready to apply, and kept from one take to the next while the
// dictionary stays the same: compiling a few hundred heard forms costs more than cleaning a take.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dictation/word_matcher.hpp"

namespace zuvo::dictation {

using Corrections = std::map<std::string, std::string>;

class CompiledCorrections {
 public:
  explicit CompiledCorrections(Corrections corrections);

  const Corrections& corrections() const { return corrections_; }
  bool empty() const { return corrections_.empty(); }
  // Every heard form standing as a whole word, in any case, replaced by its written form; longer
  // forms first, each part of the text replaced at most once. A pattern RE2 cannot build (a
  // dictionary beyond its size limit) leaves the text as it is.
  std::string apply(std::string_view text) const;

 private:
  Corrections corrections_;
  WordMatcher matcher_;
  // Heard form in lower case to written form; heard forms that share a lower case take the later
  // one's in the map's order.
  std::unordered_map<std::string, std::string> written_;
};

// The compiled corrections of the last dictionary asked for. Changes apply from the next take:
// a dictionary that differs in any entry is compiled anew. A take warms it when it starts, so the
// compile runs while the user speaks; a clean-up that asks for the same dictionary meanwhile waits
// for that compile instead of starting its own.
class CorrectionsCache {
 public:
  std::shared_ptr<const CompiledCorrections> compiled(const Corrections& corrections);
  // Whether `corrections` are compiled and waiting, so that compiled() would answer at once.
  bool ready(const Corrections& corrections) const;
  // How many dictionaries were compiled so far.
  std::uint64_t compile_count() const;

 private:
  struct Entry {
    Corrections corrections;
    std::shared_future<std::shared_ptr<const CompiledCorrections>> built;
  };

  mutable std::mutex mutex_;
  std::shared_ptr<const Entry> last_;
  std::uint64_t compile_count_ = 0;
};

}  // namespace zuvo::dictation
