/*
 * Gives planner replies, as an agent might write them, to plan_parse and checks which JSON is
 * picked out and how its fields are read. Accepted plans are flattened to one line by shape, so a
 * table can hold replies and results side by side; refusals are written there as "error: " and the
 * message. plan_parse also runs the plan checks, so the table sees cleaned tasks. The last test
 * calls the field readers directly to show their raw results before that cleaning.
 */
#include <gtest/gtest.h>

#include "missions/plan_parse.hpp"

namespace zuvo::missions {
namespace {

// "key title [scope] <- deps" per task, joined with "; ".
std::string shape(const std::vector<PlannedTask>& plan) {
  std::string out;
  for (const auto& t : plan) {
    if (!out.empty()) out += "; ";
    out += t.key + " " + t.title + " [";
    for (std::size_t i = 0; i < t.scope.size(); ++i) out += (i ? "," : "") + t.scope[i];
    out += "]";
    if (!t.depends_on.empty()) {
      out += " <-";
      for (const auto& d : t.depends_on) out += " " + d;
    }
  }
  return out;
}

TEST(PlanParse, RepliesAndWhatTheyGive) {
  struct Case {
    const char* name;
    std::string reply;
    std::string expected;  // the shape, or "error: " and the message
  };
  // The two samples also cover both accepted forms: an object with a "tasks" list, and a bare list
  // of tasks.
  const std::string a = R"({"tasks":[{"id":"a","title":"First"}]})";
  const std::string b = R"([{"id":"b","title":"Second"}])";
  // The last closed block that gives a plan wins, whatever its tag; without such a block the JSON
  // is sought in the prose. Among aliases, the first name present decides even if its value is
  // unusable: a null id leads to the generated t1, not to "kk", and a title of 3 counts as empty
  // although there is a name. Likewise dependsOn hides depends_on, or the unknown "zz" would have
  // been refused.
  const Case cases[] = {
      {"the last of two plan blocks", "Plan:\n```json\n" + a + "\n```\nBetter:\n```json\n" + b + "\n```\n", "b Second []"},
      {"a later shell block is passed over", "```json\n" + a + "\n```\nRun:\n```sh\nnpm test\n```", "a First []"},
      {"a later JSON string is passed over", "```\n" + a + "\n```\n```json\n\"just text\"\n```", "a First []"},
      {"a block without a tag", "```\n" + b + "\n```", "b Second []"},
      {"a block tagged otherwise", "```yaml\n" + a + "\n```", "a First []"},
      {"an unclosed block is ignored", "```json\n" + a + "\n```\n```json\n" + b, "a First []"},
      {"a fence with JSON on its line and no line feed after", "```" + b + "```", "b Second []"},
      {"prose around an object", "Here it is: " + a + " Good luck.", "a First []"},
      {"a stray bracket before the object", "Steps [see below] " + a + " end", "a First []"},
      {"only an array", b, "b Second []"},
      {"field aliases and lists as text",
       R"([{"key":"k1","name":"Named","description":"d","files":"a.ts, b.ts","deps":[]},)"
       R"({"id":7,"title":"Seven","paths":["x",3],"depends_on":"k1"}])",
       "k1 Named [a.ts,b.ts]; 7 Seven [x,3] <- k1"},
      {"an unusable id is not replaced by key", R"([{"id":null,"key":"kk","title":"T"}])", "t1 T []"},
      {"dependsOn wins over depends_on", R"([{"id":"a","title":"A"},{"id":"b","title":"B","dependsOn":["a"],"depends_on":["zz"]}])",
       "a A []; b B [] <- a"},
      {"no JSON", "I could not make a plan.", "error: the planner's reply holds no JSON plan"},
      {"an object without tasks", R"({"steps":[]})", "error: the plan has no \"tasks\" list"},
      {"tasks that are an object", R"({"tasks":{"a":1}})", "error: the plan has no \"tasks\" list"},
      {"a task that is not an object", R"([{"id":"a","title":"A"},"b"])", "error: task 2 of the plan is not an object"},
      {"a numeric title is empty even with a name", R"([{"id":"a","title":3,"name":"N"}])", "error: task a has no title"},
      {"the plan checks' refusals pass through", R"([{"id":"a","title":"A","deps":["b"]}])",
       "error: task a depends on b, which is not in the plan"},
  };
  for (const auto& c : cases) {
    auto plan = plan_parse(c.reply);
    if (c.expected.starts_with("error: ")) {
      ASSERT_FALSE(plan) << c.name;
      EXPECT_EQ(plan.error().kind(), ErrorKind::InvalidInput) << c.name;
      // 7 is the length of "error: ", the table's own mark, which is replaced by the prefix that
      // the error kind puts before its message.
      EXPECT_EQ(plan.error().message(), "invalid input: " + c.expected.substr(7)) << c.name;
    } else {
      ASSERT_TRUE(plan) << c.name << ": " << plan.error().message();
      EXPECT_EQ(shape(*plan), c.expected) << c.name;
    }
  }
}

TEST(PlanParse, ListsBeforeTheChecks) {
  const nlohmann::json text = "a.ts, b.ts";
  // A text is split at commas and nothing more: " b.ts" keeps its blank, and an empty text gives
  // one empty entry. Trimming and dropping empties is left to the plan checks.
  EXPECT_EQ(plan_text_list(&text), (std::vector<std::string>{"a.ts", " b.ts"}));
  const nlohmann::json empty = "";
  EXPECT_EQ(plan_text_list(&empty), std::vector<std::string>{""});
  // Strings and numbers are kept, numbers as text; null, true and the nested list are passed over
  // without an error.
  const nlohmann::json mixed = nlohmann::json::parse(R"(["t1", 2, 2.5, null, true, ["x"]])");
  EXPECT_EQ(plan_text_list(&mixed), (std::vector<std::string>{"t1", "2", "2.5"}));
  const nlohmann::json null_value = nullptr;
  EXPECT_TRUE(plan_text_list(&null_value).empty());
  EXPECT_TRUE(plan_text_list(nullptr).empty());
  // "detail" is present but a number, so the result is empty and the later alias "details" is not
  // tried. No trimming happens at this stage, as the title shows.
  const auto task = nlohmann::json::parse(R"({"title":" keep spaces ","detail":5,"details":"not read"})");
  EXPECT_EQ(plan_text_field(task, {"title", "name"}), " keep spaces ");
  EXPECT_EQ(plan_text_field(task, {"detail", "description", "details"}), "");
  EXPECT_EQ(plan_text_field(task, {"instructions"}), "");
}

}  // namespace
}  // namespace zuvo::missions
