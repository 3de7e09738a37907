/*
 * Finds the recorded folder of a worktree or of a mission's review copy, then confirms on disk
 * that it still exists.
 */
#include "git/worktree_verify_target.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

Result<fs::path> verify_folder(db::Database& database, VerifyTarget target, std::string_view id) {
  TRY(validate_worktree_id(id));
  // The lambda limits how long the database stays locked: the path leaves it as a string, and the
  // disk check below runs after the lock is gone.
  auto folder = TRY([&]() -> Result<std::string> {
    auto locked = database.lock();
    if (target == VerifyTarget::Review) {
      auto mission = TRY(worktree_mission_by_id(*locked, id));
      if (!mission.review_path) {
        return fail(CommandError::conflict("nothing has been integrated into the review branch yet"));
      }
      return *mission.review_path;
    }
    auto row = TRY(worktree_by_id(*locked, id));
    if (row.state != "active") return fail(CommandError::conflict("worktree " + std::string(id) + " was removed"));
    return row.path;
  }());
  if (!is_existing_folder(folder)) return fail(CommandError::not_found(folder + " does not exist any more"));
  return fs::path(folder);
}

}  // namespace zuvo::git
