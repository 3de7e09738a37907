/*
 * Converts reports and verifications to JSON text and back. Writing appends to a caller's string
 * in a fixed field order. Reading parses strictly, then looks fields up through Fields, which
 * hides whether a record came as an object or as an array, and returns the first fault as a
 * ReadError. The key names appear once in the writers and again in the lists given to Fields::of,
 * and both must change together or stored records no longer read back.
 */
#include "missions/report_json.hpp"

#include <limits>

#include "common/json_depth.hpp"
#include "common/json_request.hpp"
#include "common/text.hpp"

namespace zuvo::missions {

namespace {

using nlohmann::json;

void write_string(std::string& out, std::string_view text) {
  // Replaces invalid UTF-8 rather than throwing: a stored text must always be writable.
  out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing text is written as null and its key is kept, so the written objects have the same keys
// whatever is set.
void write_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    write_string(out, *text);
  } else {
    out += "null";
  }
}

// The key is copied without escaping, so it must be a plain name free of quotes and backslashes.
// `first` leaves out the comma that separates a field from the one before it.
void write_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void write_string_list(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    write_string(out, items[i]);
  }
  out += ']';
}

std::unexpected<ReadError> refuse(std::string message) { return std::unexpected(ReadError{std::move(message)}); }

// A record's fields looked up in either form: an object by key (unknown keys skipped), or an array
// of exactly `names.size()` values in field order.
class Fields {
 public:
  // The constructor is private, so Fields are made here, after the form is known. The length check
  // on arrays is what allows `find` to index without a check of its own.
  static ReadResult<Fields> of(const json& value, std::string_view record, std::vector<std::string_view> names) {
    if (value.is_object()) return Fields(value, std::move(names), false);
    if (value.is_array()) {
      if (value.size() != names.size()) {
        return refuse(std::string(record) + " as an array needs " + std::to_string(names.size()) + " values, not " +
                      std::to_string(value.size()));
      }
      return Fields(value, std::move(names), true);
    }
    return refuse(std::string(record) + " must be an object or an array");
  }

  // Null when the key is absent from an object.
  const json* find(std::size_t index) const {
    // An index must be below names_.size(): nlohmann does not check the range when indexing a
    // constant array.
    if (array_) return &value_[index];
    auto found = value_.find(std::string(names_[index]));
    return found == value_.end() ? nullptr : &*found;
  }

  // A field holding null counts as present here; the typed readers then refuse it for its type.
  ReadResult<const json*> required(std::size_t index) const {
    const json* found = find(index);
    if (!found) return refuse("missing field `" + std::string(names_[index]) + "`");
    return found;
  }

  std::string_view name(std::size_t index) const { return names_[index]; }

 private:
  Fields(const json& value, std::vector<std::string_view> names, bool array)
      : value_(value), names_(std::move(names)), array_(array) {}
  // Only a reference is kept, and `find` hands out pointers into the same value, so the parsed
  // JSON must outlive both.
  const json& value_;
  std::vector<std::string_view> names_;
  bool array_;
};

std::string wrong_type(std::string_view name, std::string_view expected) {
  return "field `" + std::string(name) + "` must be " + std::string(expected);
}

// The typed readers share one pattern: `required` reports an absent field, then the type test
// reports a wrong one under the field's name. Nothing is converted, so the string "5" is no
// integer here.
ReadResult<std::uint64_t> read_u64(const Fields& fields, std::size_t index) {
  auto value = fields.required(index);
  if (!value) return std::unexpected(value.error());
  // nlohmann keeps a non-negative integer as unsigned; a negative one, a fraction, an exponent or
  // a number beyond 64 bits comes out as another type.
  if (!(*value)->is_number_unsigned()) return refuse(wrong_type(fields.name(index), "an integer from 0 to 18446744073709551615"));
  return (*value)->get<std::uint64_t>();
}

// Only the JSON literals pass; 0 and 1 are refused.
ReadResult<bool> read_bool(const Fields& fields, std::size_t index) {
  auto value = fields.required(index);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return refuse(wrong_type(fields.name(index), "true or false"));
  return (*value)->get<bool>();
}

ReadResult<std::string> read_string(const Fields& fields, std::size_t index) {
  auto value = fields.required(index);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return refuse(wrong_type(fields.name(index), "a string"));
  return (*value)->get<std::string>();
}

// Absent from an object, or null: none.
ReadResult<std::optional<std::string>> read_optional_string(const Fields& fields, std::size_t index) {
  // Uses `find` and not `required`, since absence is allowed here. An array must still hold a null
  // in that place, or its length is wrong.
  const json* value = fields.find(index);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return refuse(wrong_type(fields.name(index), "null or a string"));
  return std::optional<std::string>(value->get<std::string>());
}

ReadResult<std::vector<std::string>> read_string_list(const Fields& fields, std::size_t index) {
  auto value = fields.required(index);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_array()) return refuse(wrong_type(fields.name(index), "a list of strings"));
  std::vector<std::string> out;
  for (const auto& item : **value) {
    // One item of another type refuses the whole list; the message names the field but not the
    // item.
    if (!item.is_string()) return refuse(wrong_type(fields.name(index), "a list of strings"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

ReadResult<ReportTask> report_task_read(const json& value) {
  // The position of a name in this list is the index used in the reads below.
  auto fields = Fields::of(value, "a report task", {"key", "title", "files", "note"});
  if (!fields) return std::unexpected(fields.error());
  ReportTask task;
  auto key = read_string(*fields, 0);
  if (!key) return std::unexpected(key.error());
  auto title = read_string(*fields, 1);
  if (!title) return std::unexpected(title.error());
  auto files = read_string_list(*fields, 2);
  if (!files) return std::unexpected(files.error());
  // In the array form every value is required, the optional ones as null.
  auto note = read_optional_string(*fields, 3);
  if (!note) return std::unexpected(note.error());
  return ReportTask{std::move(*key), std::move(*title), std::move(*files), std::move(*note)};
}

ReadResult<std::vector<ReportTask>> report_task_list(const Fields& fields, std::size_t index) {
  auto value = fields.required(index);
  if (!value) return std::unexpected(value.error());
  auto list = report_task_deserialize(**value);
  // The field's name is put in front of the inner message, as in "field `failed`: a list of report
  // tasks must be an array", because the inner reader does not know which of the five lists it was
  // given.
  if (!list) return std::unexpected(ReadError{"field `" + std::string(fields.name(index)) + "`: " + list.error().message});
  return list;
}

ReadResult<Report> report_read(const json& value) {
  // The reads below go by position: 0 to 4 are the task lists, 5 to 7 the review texts, 8 the
  // final verification, 9 `unverified` and 10 the summary. A name inserted in the middle shifts
  // the indexes after it and changes the array form.
  auto fields = Fields::of(value, "a report",
                           {"integrated", "notIntegrated", "failed", "blocked", "cancelled", "reviewBranch", "reviewPath",
                            "reviewCommit", "finalVerification", "unverified", "summary"});
  if (!fields) return std::unexpected(fields.error());
  Report report;
  // Must follow the order of the first five names, since list i is stored through pointer i. A
  // swap would still compile and file tasks under the wrong outcome.
  std::vector<ReportTask>* lists[] = {&report.integrated, &report.not_integrated, &report.failed, &report.blocked,
                                      &report.cancelled};
  for (std::size_t i = 0; i < 5; ++i) {
    auto list = report_task_list(*fields, i);
    if (!list) return std::unexpected(list.error());
    *lists[i] = std::move(*list);
  }
  // These match names 5 to 7 in order, hence 5 + i below.
  std::optional<std::string>* texts[] = {&report.review_branch, &report.review_path, &report.review_commit};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = read_optional_string(*fields, 5 + i);
    if (!text) return std::unexpected(text.error());
    *texts[i] = std::move(*text);
  }
  // Absent and null both leave final_verification empty. Any other value must be a complete
  // verification.
  if (const json* final = fields->find(8); final && !final->is_null()) {
    auto verification = verification_deserialize(*final);
    if (!verification) return std::unexpected(ReadError{"field `finalVerification`: " + verification.error().message});
    report.final_verification = std::move(*verification);
  }
  // Unlike the fields before it, apart from the lists, this one must be present, and so must the
  // summary.
  auto unverified = read_bool(*fields, 9);
  if (!unverified) return std::unexpected(unverified.error());
  report.unverified = *unverified;
  auto summary = read_string(*fields, 10);
  if (!summary) return std::unexpected(summary.error());
  report.summary = std::move(*summary);
  return report;
}

}  // namespace

void verification_serialize(std::string& out, const Verification& verification) {
  // The one writer of the record, shared with worktree verification and the KESTRIX rounds.
  out += verifier::to_json(verification).dump(-1, ' ', false, json::error_handler_t::replace);
}

// An unset verification becomes null, which report_read takes as none.
void verification_field_serialize(std::string& out, const std::optional<Verification>& verification) {
  if (verification) {
    verification_serialize(out, *verification);
  } else {
    out += "null";
  }
}

// Appends the array only, so report_serialize can use it for each of its five lists. No tasks give
// "[]", which reads back as an empty list, whereas null would be refused.
void report_task_serialize(std::string& out, const std::vector<ReportTask>& tasks) {
  out += '[';
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (i > 0) out += ',';
    const auto& task = tasks[i];
    out += '{';
    write_key(out, "key", true);
    write_string(out, task.key);
    write_key(out, "title");
    write_string(out, task.title);
    write_key(out, "files");
    write_string_list(out, task.files);
    write_key(out, "note");
    write_optional_string(out, task.note);
    out += '}';
  }
  out += ']';
}

// The keys are written in the order in which report_read lists them. Reading an object does not
// depend on that order, but keeping the two alike makes them easy to compare.
void report_serialize(std::string& out, const Report& report) {
  out += '{';
  write_key(out, "integrated", true);
  report_task_serialize(out, report.integrated);
  write_key(out, "notIntegrated");
  report_task_serialize(out, report.not_integrated);
  write_key(out, "failed");
  report_task_serialize(out, report.failed);
  write_key(out, "blocked");
  report_task_serialize(out, report.blocked);
  write_key(out, "cancelled");
  report_task_serialize(out, report.cancelled);
  write_key(out, "reviewBranch");
  write_optional_string(out, report.review_branch);
  write_key(out, "reviewPath");
  write_optional_string(out, report.review_path);
  write_key(out, "reviewCommit");
  write_optional_string(out, report.review_commit);
  write_key(out, "finalVerification");
  verification_field_serialize(out, report.final_verification);
  write_key(out, "unverified");
  // Streaming a bool into the string would append a character, so the literal is chosen by hand.
  out += report.unverified ? "true" : "false";
  write_key(out, "summary");
  write_string(out, report.summary);
  out += '}';
}

std::string verification_json(const Verification& verification) {
  std::string out;
  verification_serialize(out, verification);
  return out;
}

std::string report_json(const Report& report) {
  std::string out;
  report_serialize(out, report);
  return out;
}

// Turns each refusal of the parser into a ReadError with a readable message. `text` must hold one
// JSON value; duplicate keys and too deep nesting are told apart from plain syntax errors.
ReadResult<json> strict_json_parse(std::string_view text) {
  auto value = json_parse_request(text);
  if (value) return std::move(*value);
  switch (value.error().reason) {
    case JsonRequestRefusal::Reason::DuplicateKey:
      return refuse("the key " + quoted_text(value.error().key) + " is given twice");
    case JsonRequestRefusal::Reason::TooDeep:
      return refuse("the JSON is nested more than " + std::to_string(kJsonDepthMax) + " levels deep");
    case JsonRequestRefusal::Reason::Syntax:
      // Leaves the switch for the general message below, which also catches a reason that has no
      // case here.
      break;
  }
  return refuse("not one valid JSON value");
}

// Faults in the JSON and faults in the record come back through the same error type, so a caller
// tells them apart only by the message.
ReadResult<Report> report_deserialize(std::string_view text) {
  auto value = strict_json_parse(text);
  if (!value) return std::unexpected(value.error());
  return report_read(*value);
}

// Parses first and then leaves the field checks to the overload for a parsed value, which
// report_read also uses for the nested record. Both routes therefore apply the same rules.
ReadResult<Verification> verification_deserialize(std::string_view text) {
  auto value = strict_json_parse(text);
  if (!value) return std::unexpected(value.error());
  return verification_deserialize(*value);
}

ReadResult<Verification> verification_deserialize(const json& value) {
  // The order gives the indexes 0 to 5 used below. The names must also be the keys that
  // verifier::to_json writes, or verification_serialize's output will not read back.
  auto fields = Fields::of(value, "a verification", {"startedMs", "durationMs", "exitCode", "timedOut", "passed", "output"});
  if (!fields) return std::unexpected(fields.error());
  Verification v;
  auto started = read_u64(*fields, 0);
  if (!started) return std::unexpected(started.error());
  v.started_ms = *started;
  auto duration = read_u64(*fields, 1);
  if (!duration) return std::unexpected(duration.error());
  v.duration_ms = *duration;
  // The exit code is the one field that may be absent or null; exit_code then stays unset.
  if (const json* code = fields->find(2); code && !code->is_null()) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The unsigned case must come first, because nlohmann's is_number_integer is true for unsigned
    // values too. Read as signed, 18446744073709551615 would become -1 and pass the range test. As
    // it stands, 2147483647 and -1 fit, while 2147483648 and 1.0 are refused.
    bool fits = code->is_number_unsigned() ? code->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                : code->is_number_integer() ? code->get<std::int64_t>() >= kMin && code->get<std::int64_t>() <= kMax
                                            : false;
    if (!fits) return refuse(wrong_type("exitCode", "null or an integer from -2147483648 to 2147483647"));
    // The range is settled by now, so reading either stored form as 64-bit signed and narrowing it
    // loses nothing.
    v.exit_code = static_cast<std::int32_t>(code->get<std::int64_t>());
  }
  auto timed_out = read_bool(*fields, 3);
  if (!timed_out) return std::unexpected(timed_out.error());
  v.timed_out = *timed_out;
  auto passed = read_bool(*fields, 4);
  if (!passed) return std::unexpected(passed.error());
  v.passed = *passed;
  auto output = read_string(*fields, 5);
  if (!output) return std::unexpected(output.error());
  v.output = std::move(*output);
  return v;
}

ReadResult<std::vector<ReportTask>> report_task_deserialize(const json& value) {
  // An empty array is accepted and gives no tasks, but null is not a list and is refused.
  if (!value.is_array()) return refuse("a list of report tasks must be an array");
  std::vector<ReportTask> out;
  for (const auto& item : value) {
    auto task = report_task_read(item);
    // The first bad task ends the reading and the ones before it are discarded, so a caller gets
    // the full list or an error.
    if (!task) return std::unexpected(task.error());
    out.push_back(std::move(*task));
  }
  return out;
}

}  // namespace zuvo::missions
