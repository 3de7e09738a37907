/*
 * Runs the engine's slow work on threads that own their job and hold their own copies of the
 * engine and host pointers, so the caller may return at once. Each body catches whatever its run
 * throws and turns it into a report. Checks and integrations post theirs to the inbox for the
 * engine pass, while a failed start changes the engine's sets and writes a note itself.
 */
#include "vantor/engine_threads.hpp"

#include <exception>

#include "platform/named_thread.hpp"
#include "vantor/mission_note.hpp"

namespace zuvo::vantor {

namespace {

// Rethrowing is how the exception behind the pointer is reached. The pointer must not be null, so
// callers take it with current_exception inside their catch block.
std::string what_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

CheckSetup check_setup(const missions::Mission& mission) {
  return {mission.repo_root, mission.folder, mission.verify_command, mission.verify_timeout_secs};
}

CommandError background_failure(std::string_view what) {
  return CommandError::internal("background task failed: " + std::string(what));
}

Status spawn_task_start(TaskStartJob job, MissionHostPtr host, MissionEnginePtr engine) {
  return platform::start_named_thread("zuvo-vantor", [job = std::move(job), host, engine] {
    try {
      task_start(job, host, engine);
    } catch (...) {
      auto failure = background_failure(what_of(std::current_exception()));
      // The lock is held for this statement only, so it is released before the note goes to the
      // database.
      engine->lock()->busy_tasks.erase(job.task.id);
      mission_note(*host->db(), job.mission.id, job.task.id, "error", failure.message());
      // Marked after the note is written, so that whoever reacts to the change can already find
      // the note.
      engine->changed().insert(job.mission.id);
    }
  });
}

Status spawn_task_check(MissionEnginePtr engine, MissionHostPtr host, TaskCheck check) {
  return platform::start_named_thread("zuvo-vantor", [engine, host, check = std::move(check)] {
    try {
      // The lambda is not mutable, so the captured `check` is const: the run cannot move from it,
      // and the handler below still has the task id and run.
      engine->inbox()->post(task_verify_run(*host->db(), engine->worktree_lock(), engine->verify_processes(), check));
    } catch (...) {
      // An empty verification alone would read as a mission without a command; the error in the
      // collection field is what marks this result as a failure.
      engine->inbox()->post(TaskChecked{check.task_id, check.run, std::nullopt,
                                      background_failure(what_of(std::current_exception()))});
    }
  });
}

Status spawn_integration(MissionEnginePtr engine, MissionHostPtr host, IntegrationJob job) {
  return platform::start_named_thread("zuvo-vantor", [engine, host, job = std::move(job)] {
    try {
      engine->inbox()->post(integration_run(*host->db(), host->data_dir(), engine->worktree_lock(), job));
    } catch (...) {
      // The failure carries the same mission id and run as a real result would, so the receiver
      // can match or discard it in the same way.
      engine->inbox()->post(
          Integrated{job.mission_id, job.run, fail(background_failure(what_of(std::current_exception())))});
    }
  });
}

Status spawn_merged_check(MissionEnginePtr engine, MissionHostPtr host, std::filesystem::path review_path,
                          std::string mission_id, std::uint64_t run, CheckSetup setup, std::string command) {
  return platform::start_named_thread(
      "zuvo-vantor", [engine, host, review_path = std::move(review_path), mission_id = std::move(mission_id), run,
                      setup = std::move(setup), command = std::move(command)] {
        try {
          engine->inbox()->post(final_verify_run(*host->db(), review_path, mission_id, run, setup, command,
                                               engine->verify_processes()));
        } catch (...) {
          // MergedChecked has no field for an error, so the failure travels as a verification: an
          // exception saying "disk full" becomes the output "background task failed: disk full".
          // The start time is that of the failure, not of the run, and the other fields keep their
          // defaults.
          verifier::Verification failed;
          failed.started_ms = static_cast<std::uint64_t>(now_ms());
          failed.output = background_failure(what_of(std::current_exception())).message();
          engine->inbox()->post(MergedChecked{mission_id, run, std::move(failed)});
        }
      });
}

}  // namespace zuvo::vantor
