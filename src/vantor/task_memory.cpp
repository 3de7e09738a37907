/*
 * Stores up to two mission memories for a task, then logs at most one failure. Both inserts share
 * one lock, and the block ends before mission_note is called, because that function gets the
 * database itself and not the locked handle.
 */
#include "vantor/task_memory.hpp"

#include "memory/memory_store.hpp"
#include "missions/outcome_texts.hpp"
#include "vantor/mission_note.hpp"

namespace zuvo::vantor {

void task_report_to_memory(db::Database& database, const missions::Mission& mission, const missions::MissionTask& task,
                           const std::optional<missions::Verification>& verification) {
  auto texts = missions::task_memory_texts(mission, task, verification);
  std::optional<CommandError> first_failure;
  {
    auto locked = database.lock();
    auto write = [&](const std::optional<std::string>& text, memory::MemoryKind kind) {
      if (!text) return;
      auto saved = memory::memory_insert(*locked, memory::MemoryScope::Mission, mission.id, kind, "vantor", *text);
      // A refused first insert doesn't stop the second; if both fail, only the earlier error is
      // kept for the note.
      if (!saved && !first_failure) first_failure = saved.error();
    };
    write(texts.verified, memory::MemoryKind::Verified);
    write(texts.reported, memory::MemoryKind::Guess);
  }
  if (first_failure) {
    mission_note(database, mission.id, task.id, "note",
                 missions::task_memory_failure_text(task, first_failure->message()));
  }
}

}  // namespace zuvo::vantor
