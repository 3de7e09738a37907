/*
 * Writes a status record as JSON, choosing the fields by state, so that a value left in another
 * state's field is not written.
 */
#include "update/update_status.hpp"

#include "common/json_optional.hpp"

namespace zuvo::update {

nlohmann::ordered_json write_update_status(const UpdateStatus& status) {
  // ordered_json keeps insertion order, so the order of the assignments below is the order in the
  // output.
  nlohmann::ordered_json out;
  switch (status.state) {
    case UpdateState::Off:
      out["state"] = "off";
      out["why"] = status.why;
      break;
    case UpdateState::Idle:
      out["state"] = "idle";
      break;
    case UpdateState::Checking:
      out["state"] = "checking";
      break;
    case UpdateState::UpToDate:
      out["state"] = "upToDate";
      out["checkedMs"] = status.checked_ms;
      break;
    case UpdateState::Downloading:
      out["state"] = "downloading";
      out["version"] = status.version;
      out["received"] = status.received;
      // An unknown total is written as null: 512 bytes of "1.2.0" give state "downloading",
      // version "1.2.0", received 512, total null.
      out["total"] = or_null(status.total);
      break;
    case UpdateState::Ready:
      out["state"] = "ready";
      out["version"] = status.version;
      out["notes"] = or_null(status.notes);
      break;
    case UpdateState::Failed:
      out["state"] = "failed";
      out["message"] = status.message;
      break;
  }
  return out;
}

}  // namespace zuvo::update
