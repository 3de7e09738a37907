// The mission report and the verification outcome as the store keeps them: a compact JSON writer
// with a fixed key order, and a strict reader that refuses a key given twice, an integer out of its
// range and anything after the one value.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "verifier/verification.hpp"

namespace zuvo::missions {

using Verification = verifier::Verification;

struct ReportTask {
  std::string key;
  std::string title;
  std::vector<std::string> files;
  std::optional<std::string> note;

  bool operator==(const ReportTask&) const = default;
};

struct Report {
  std::vector<ReportTask> integrated;
  std::vector<ReportTask> not_integrated;
  std::vector<ReportTask> failed;
  std::vector<ReportTask> blocked;
  std::vector<ReportTask> cancelled;
  std::optional<std::string> review_branch;
  std::optional<std::string> review_path;
  std::optional<std::string> review_commit;
  std::optional<Verification> final_verification;
  bool unverified = false;
  std::string summary;

  bool operator==(const Report&) const = default;
};

// Why a stored text did not read back.
struct ReadError {
  std::string message;
};

template <typename T>
using ReadResult = std::expected<T, ReadError>;

// Writers: compact, every key in its fixed order, an absent value as null.
void verification_serialize(std::string& out, const Verification& verification);
void verification_field_serialize(std::string& out, const std::optional<Verification>& verification);
void report_task_serialize(std::string& out, const std::vector<ReportTask>& tasks);
void report_serialize(std::string& out, const Report& report);
std::string verification_json(const Verification& verification);
std::string report_json(const Report& report);

// Whole-text readers: exactly one value, white space around it only.
ReadResult<Report> report_deserialize(std::string_view text);
ReadResult<Verification> verification_deserialize(std::string_view text);
// Readers of a value already parsed strictly (see `strict_json_parse`), as an object or as an array
// of the fields in order.
ReadResult<Verification> verification_deserialize(const nlohmann::json& value);
ReadResult<std::vector<ReportTask>> report_task_deserialize(const nlohmann::json& value);

// One JSON value with white space around it only, refusing a key given twice in any object.
ReadResult<nlohmann::json> strict_json_parse(std::string_view text);

}  // namespace zuvo::missions
