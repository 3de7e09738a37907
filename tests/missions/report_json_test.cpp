/*
 * Holds the written form of verifications and reports to exact bytes, and their readers to exact
 * results and messages. Writing has one form: fixed key order, no blanks, and null for an absent
 * value. Reading is wider: keys in any order, unknown keys, and arrays of values by position are
 * accepted, while numbers, types and repeated keys are checked strictly. One sample verification
 * and its text are shared, alone and nested in a report, so the two have to be changed together.
 */
#include <gtest/gtest.h>

#include "missions/report_json.hpp"

namespace zuvo::missions {
namespace {

// Raw string pieces, so the backslashes here are the JSON's own: quotes, line feed, tab and U+0001
// are escaped, while letters outside ASCII are written as they are.
const std::string kVerificationText =
    R"({"startedMs":1700000000123,"durationMs":2345,"exitCode":-2147483648,"timedOut":false,"passed":false,)"
    R"("output":"line \"one\"\n\ttab \u0001 ünï €"})";

// The start time needs more than 32 bits and the exit code is the lowest a 32-bit integer can
// hold, so a narrower type on the way would change the text.
Verification sample_verification() {
  return Verification{1700000000123ULL, 2345, INT32_MIN, false, false, "line \"one\"\n\ttab \x01 ünï €"};
}

TEST(ReportJson, VerificationIsWrittenByteExact) {
  EXPECT_EQ(verification_json(sample_verification()), kVerificationText);
  // An absent exit code is written as null and its key is kept, so a reader finds the same six
  // keys in each written verification.
  Verification no_code{1, 0, std::nullopt, true, false, ""};
  EXPECT_EQ(verification_json(no_code),
            R"({"startedMs":1,"durationMs":0,"exitCode":null,"timedOut":true,"passed":false,"output":""})");
  std::string field;
  verification_field_serialize(field, std::nullopt);
  EXPECT_EQ(field, "null");
}

TEST(ReportJson, ReportIsWrittenByteExactAndReadsBack) {
  // An empty report writes its five lists as [] and its four absent values as null; no key is left
  // out.
  Report empty{};
  empty.summary = "Nothing ran.";
  const std::string empty_text =
      R"({"integrated":[],"notIntegrated":[],"failed":[],"blocked":[],"cancelled":[],"reviewBranch":null,)"
      R"("reviewPath":null,"reviewCommit":null,"finalVerification":null,"unverified":false,"summary":"Nothing ran."})";
  EXPECT_EQ(report_json(empty), empty_text);
  EXPECT_EQ(report_deserialize(empty_text).value(), empty);

  // Filled by position: integrated, not integrated, failed, blocked, cancelled, then branch, path,
  // commit, final verification, the unverified flag and the summary. A new field in the middle of
  // the struct would shift these values, and the JSON order below with them.
  Report full{{{"t1", "Add the page", {"src/a.ts", "src/b.ts"}, std::nullopt}},
              {{"t2", "Style it", {}, "its work conflicted with t1"}},
              {{"t3", "Fail", {}, "ended with exit code 2"}},
              {},
              {{"t4", "Later", {}, std::nullopt}},
              "zuvo/vm12345678/review",
              "/data/worktrees/r",
              "0123abcd",
              sample_verification(),
              true,
              "1 of 4 tasks integrated."};
  const std::string full_text =
      R"({"integrated":[{"key":"t1","title":"Add the page","files":["src/a.ts","src/b.ts"],"note":null}],)"
      R"("notIntegrated":[{"key":"t2","title":"Style it","files":[],"note":"its work conflicted with t1"}],)"
      R"("failed":[{"key":"t3","title":"Fail","files":[],"note":"ended with exit code 2"}],"blocked":[],)"
      R"("cancelled":[{"key":"t4","title":"Later","files":[],"note":null}],"reviewBranch":"zuvo/vm12345678/review",)"
      R"("reviewPath":"/data/worktrees/r","reviewCommit":"0123abcd","finalVerification":)" +
      kVerificationText + R"(,"unverified":true,"summary":"1 of 4 tasks integrated."})";
  // Writing and reading are each compared with fixed text or values, not just with each other, so
  // the same mistake on both sides could not cancel out.
  EXPECT_EQ(report_json(full), full_text);
  auto read = report_deserialize(full_text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, full);
}

TEST(ReportJson, ReaderAcceptsTheOtherForms) {
  struct Case {
    const char* text;
    Verification expected;
  };
  // In an object the exit code may be left out and reads as null; in an array its place has to be
  // filled, with null if need be. Blanks around the value are fine. The largest values are
  // accepted exactly, and unknown keys are passed over with whatever is nested in them.
  const Case cases[] = {
      {R"({"output":"x","passed":true,"timedOut":false,"durationMs":2,"startedMs":1})", {1, 2, std::nullopt, false, true, "x"}},
      {R"([1,2,null,false,true,"x"])", {1, 2, std::nullopt, false, true, "x"}},
      {R"( [1,2,3,false,true,"x"] )", {1, 2, 3, false, true, "x"}},
      {R"({"startedMs":18446744073709551615,"durationMs":0,"exitCode":2147483647,"timedOut":true,"passed":false,"output":""})",
       {UINT64_MAX, 0, INT32_MAX, true, false, ""}},
      {"{\"extra\":{\"a\":[1,{\"b\":2}]},\"more\":[[]],\"startedMs\":1,\"durationMs\":2,\"exitCode\":-1,\"timedOut\":false,"
       "\"passed\":false,\"output\":\"\"}\n\t\r ",
       {1, 2, -1, false, false, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = verification_deserialize(std::string_view(c.text));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, c.expected);
  }
  // The array form also works inside an object, for a task as well as for the final verification.
  // The three review keys are left out, and the path is then read as absent.
  auto report = report_deserialize(R"({"integrated":[["t1","T",["a"],null]],"notIntegrated":[],"failed":[],"blocked":[],)"
                                   R"("cancelled":[],"finalVerification":[1,2,0,false,true,""],"unverified":false,"summary":"s"})");
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->integrated.at(0), (ReportTask{"t1", "T", {"a"}, std::nullopt}));
  EXPECT_EQ(report->review_path, std::nullopt);
  EXPECT_EQ(report->final_verification->exit_code, 0);
}

TEST(ReportJson, ReaderRefusals) {
  // The fields after startedMs, valid in themselves, so that a case built with it can fail just
  // for what stands in front or behind.
  const std::string base = R"("durationMs":2,"exitCode":0,"timedOut":false,"passed":true,"output":"x")";
  struct Case {
    std::string text;
    const char* why;
  };
  // An integer must be written as one: 1e3 is refused although it equals 1000. Each range is tried
  // one step outside, such as 2147483648 for the exit code, and 4294967295 is refused instead of
  // wrapping to -1. A repeated key is refused even inside an unknown one whose value is dropped.
  // Where both exitCode and output are left out, output is the one reported, since a missing exit
  // code is allowed.
  const Case verifications[] = {
      {R"({"startedMs":-1,)" + base + "}", "field `startedMs` must be an integer from 0 to 18446744073709551615"},
      {R"({"startedMs":1.5,)" + base + "}", "field `startedMs` must be an integer from 0 to 18446744073709551615"},
      {R"({"startedMs":1e3,)" + base + "}", "field `startedMs` must be an integer from 0 to 18446744073709551615"},
      {R"({"startedMs":18446744073709551616,)" + base + "}", "field `startedMs` must be an integer from 0 to 18446744073709551615"},
      {R"({"startedMs":1,"durationMs":2,"exitCode":2147483648,"timedOut":false,"passed":true,"output":"x"})",
       "field `exitCode` must be null or an integer from -2147483648 to 2147483647"},
      {R"({"startedMs":1,"durationMs":2,"exitCode":-2147483649,"timedOut":false,"passed":true,"output":"x"})",
       "field `exitCode` must be null or an integer from -2147483648 to 2147483647"},
      {R"({"startedMs":1,"startedMs":1,)" + base + "}", "the key \"startedMs\" is given twice"},
      {R"({"startedMs":1,"extra":{"a":1,"a":1},)" + base + "}", "the key \"a\" is given twice"},
      {R"({"startedMs":1,)" + base + "}x", "not one valid JSON value"},
      {R"({"startedMs":1,)" + base + "}{}", "not one valid JSON value"},
      {R"({"startedMs":1,"durationMs":2,"timedOut":false,"passed":true})", "missing field `output`"},
      {R"({"startedMs":1,"durationMs":2,"timedOut":0,"passed":true,"output":""})", "field `timedOut` must be true or false"},
      {R"({"startedMs":1,"durationMs":2,"timedOut":false,"passed":true,"output":null})", "field `output` must be a string"},
      {R"([1,2,4294967295,false,true,"x"])", "field `exitCode` must be null or an integer from -2147483648 to 2147483647"},
      {R"([1,2,null,false,true])", "a verification as an array needs 6 values, not 5"},
      {R"([1,2,null,false,true,"x",7])", "a verification as an array needs 6 values, not 7"},
      {R"("text")", "a verification must be an object or an array"},
      {"", "not one valid JSON value"},
  };
  for (const auto& c : verifications) {
    auto read = verification_deserialize(std::string_view(c.text));
    ASSERT_FALSE(read) << c.text;
    // The whole message is compared, so changing a field's name or the wording of a range means
    // changing this table.
    EXPECT_EQ(read.error().message, c.why) << c.text;
  }
  // The five lists have to be present, even if empty, so the cases that test a later field start
  // from them.
  const std::string lists = R"("integrated":[],"notIntegrated":[],"failed":[],"blocked":[],"cancelled":[])";
  // A fault inside a nested value is reported under the outer field's name, followed by the inner
  // message as it would stand alone. A task needs its files but not its note: the task with
  // neither is refused for files. Arrays need all 11 values, although the same optional fields may
  // be missing from an object.
  const Case reports[] = {
      {"{" + lists + R"(,"summary":"s"})", "missing field `unverified`"},
      {"{" + lists + R"(,"unverified":true})", "missing field `summary`"},
      {R"({"integrated":[],"failed":[],"blocked":[],"cancelled":[],"unverified":true,"summary":""})",
       "missing field `notIntegrated`"},
      {"{" + lists + R"(,"reviewPath":3,"unverified":true,"summary":""})", "field `reviewPath` must be null or a string"},
      {R"({"integrated":[{"key":"t1","title":"T"}],"notIntegrated":[],"failed":[],"blocked":[],"cancelled":[],"unverified":true,"summary":""})",
       "field `integrated`: missing field `files`"},
      {R"({"integrated":[{"key":"t1","title":"T","files":[1]}],"notIntegrated":[],"failed":[],"blocked":[],"cancelled":[],"unverified":true,"summary":""})",
       "field `integrated`: field `files` must be a list of strings"},
      {"{" + lists + R"(,"finalVerification":[1],"unverified":true,"summary":""})",
       "field `finalVerification`: a verification as an array needs 6 values, not 1"},
      {"{" + lists + R"(,"unverified":true,"summary":"","summary":""})", "the key \"summary\" is given twice"},
      {"[[],[],[],[],[],null,null,null,null,true]", "a report as an array needs 11 values, not 10"},
  };
  for (const auto& c : reports) {
    auto read = report_deserialize(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.why) << c.text;
  }
}

TEST(ReportJson, SkippedKeysAreDroppedWhenWrittenAgain) {
  // Reading and writing again brings the text to its one form: the unknown "note" is gone, and the
  // exit code that was left out is now written as null.
  auto read = verification_deserialize(std::string_view(
      R"({"startedMs":1,"durationMs":2,"timedOut":false,"passed":true,"output":"","note":"old"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(verification_json(*read),
            R"({"startedMs":1,"durationMs":2,"exitCode":null,"timedOut":false,"passed":true,"output":""})");
}

}  // namespace
}  // namespace zuvo::missions
