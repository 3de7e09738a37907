// The queue store on a migrated database: order, moves, claims of the head only, marks, history,
// and the text and target rules.
#include <gtest/gtest.h>

#include "composer/message_text.hpp"
#include "composer/queue_store.hpp"
#include "composer_test_support.hpp"

namespace zuvo::composer {
namespace {

using testing::migrated_database;

// Keeps only the texts, in list order, so one comparison checks both which messages are there and
// how they are ordered.
std::vector<std::string> texts(const std::vector<ComposerMessage>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.text);
  return out;
}

// Each case runs one text through validate_message_text and expects either the normalised text or
// the exact error. Accepted texts come back trimmed at both ends with line ends turned into \n,
// while tabs and newlines inside them survive.
TEST(ComposerText, Rule) {
  struct Case {
    std::string text;
    std::optional<std::string> result;  // none: refused with `error`
    std::string error = "";
  };
  // The boundary texts follow the constant, but the expected errors spell out 12000, so a changed
  // limit needs those strings changed too.
  const std::string limit(kMessageLimit, 'x');
  std::string wide;
  // Each of these characters takes three bytes, so the text is 36000 bytes long at a limit of
  // 12000. It would be refused if the rule counted bytes instead of characters.
  for (std::size_t i = 0; i < kMessageLimit; ++i) wide += "\xE2\x82\xAC";  // € counts one
  // The pairs mark the edges of the rule. A no-break space is trimmed at the end of a text but
  // kept inside one. C2 9F is the last C1 control character and is refused, while C2 A0, the very
  // next code point, passes. A text holding nothing but blanks and line ends counts as empty,
  // because trimming leaves nothing.
  const Case cases[] = {
      {"  hello\r\nworld\r  ", "hello\nworld"},
      {"\ttabbed\tline\n", "tabbed\tline"},
      {"\xE3\x80\x80 ideographic space trimmed \xC2\xA0", "ideographic space trimmed"},
      {" \r\n \n\t", std::nullopt, "invalid input: the message is empty"},
      {"", std::nullopt, "invalid input: the message is empty"},
      {limit, limit},
      {wide, wide},
      {limit + "y", std::nullopt, "invalid input: the message is longer than 12000 characters"},
      // The length is checked first.
      {limit + "\x07", std::nullopt, "invalid input: the message is longer than 12000 characters"},
      {"bell\x07", std::nullopt, "invalid input: the message contains control characters"},
      {"esc \x1b[31m", std::nullopt, "invalid input: the message contains control characters"},
      {"del \x7f", std::nullopt, "invalid input: the message contains control characters"},
      {"c1 \xC2\x85 next line", std::nullopt, "invalid input: the message contains control characters"},
      {"c1 \xC2\x9F", std::nullopt, "invalid input: the message contains control characters"},
      {"after c1 \xC2\xA0 nbsp inside", "after c1 \xC2\xA0 nbsp inside"},
  };
  for (const auto& c : cases) {
    // Cut to 40 bytes so that a failing case at the length limit doesn't flood the test output.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto out = validate_message_text(c.text);
    if (c.result) {
      ASSERT_TRUE(out) << out.error().message();
      EXPECT_EQ(*out, *c.result);
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().message(), c.error);
    }
  }
}

// A target may have 1 to 100 characters: the 101-character name fails and the 100-character one
// passes. Spaces, dots and non-ASCII letters are refused, while digits, dashes, underscores and
// both letter cases pass. The error quotes the refused name in escaped form, so a quote, a
// backslash and a newline each show up as two characters and the message stays on one line.
TEST(ComposerText, Targets) {
  const std::pair<std::string, std::string> refused[] = {
      {"", "invalid input: not a composer target: \"\""},
      {std::string(101, 'a'), "invalid input: not a composer target: \"" + std::string(101, 'a') + "\""},
      {"a b", "invalid input: not a composer target: \"a b\""},
      {"a.b", "invalid input: not a composer target: \"a.b\""},
      {"ä", "invalid input: not a composer target: \"ä\""},
      {"a\"\\\n", "invalid input: not a composer target: \"a\\\"\\\\\\n\""},
  };
  for (const auto& [target, message] : refused) {
    auto out = validate_target(target);
    ASSERT_FALSE(out) << target;
    EXPECT_EQ(out.error().message(), message);
  }
  for (std::string target : {std::string(100, 'a'), std::string("pane-1_A")}) EXPECT_TRUE(validate_target(target));
}

// The store functions take the locked connection, so the one lock taken here covers the whole
// test.
TEST(ComposerQueue, OrderMovesAndCancels) {
  auto database = migrated_database();
  auto db = database->lock();
  auto a = queue_message(*db, "p", "a", false).value();
  auto b = queue_message(*db, "p", "b", true).value();
  auto c = queue_message(*db, "p", "c", false).value();
  // A row for another target, which must not show up in the lists of "p" nor shift the places
  // counted by the moves.
  queue_message(*db, "other", "x", false).value();
  EXPECT_EQ(a.state, "pending");
  EXPECT_TRUE(b.interrupt);
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"a", "b", "c"}));

  // The index is the place the message has in the resulting list, counted from 0 among the pending
  // messages of its own target.
  ASSERT_TRUE(move_message(*db, c.id, 0));
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"c", "a", "b"}));
  // An index past the end is no error: 99 in a queue of three puts the message last.
  ASSERT_TRUE(move_message(*db, c.id, 99));
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"a", "b", "c"}));
  // Moving down counts without the moved message: taking a out of a, b, c leaves b, c, and place 1
  // there gives b, a, c.
  ASSERT_TRUE(move_message(*db, a.id, 1));
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"b", "a", "c"}));

  // Cancelling takes the message out of the pending list but keeps its row, so it can still be
  // read by id.
  ASSERT_TRUE(cancel_message(*db, a.id));
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(message_by_id(*db, a.id)->state, "cancelled");
  struct Refusal {
    Status status;
    std::string message;
  };
  // The calls run while this array is built, in the order written. A message that is no longer
  // pending and an id that doesn't exist give different errors, for cancelling and moving alike.
  const Refusal refusals[] = {
      {cancel_message(*db, a.id), "message " + std::to_string(a.id) + " is already cancelled"},
      {move_message(*db, a.id, 0), "message " + std::to_string(a.id) + " is already cancelled"},
      {cancel_message(*db, 9999), "not found: queued message 9999"},
      {move_message(*db, 9999, 0), "not found: queued message 9999"},
  };
  for (const auto& r : refusals) {
    ASSERT_FALSE(r.status);
    EXPECT_EQ(r.status.error().message(), r.message);
  }
  // An edit replaces the text only. The interrupt flag stays, and the list below shows that the
  // place in the queue does too.
  auto edited = edit_message(*db, b.id, "b2").value();
  EXPECT_EQ(edited.text, "b2");
  EXPECT_TRUE(edited.interrupt);
  EXPECT_EQ(edit_message(*db, a.id, "z").error().kind(), ErrorKind::Conflict);

  // A new message goes after the highest pending position.
  auto d = queue_message(*db, "p", "d", false).value();
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"b2", "c", "d"}));
  (void)d;
}

// Follows messages through their states: a claim turns pending into delivering, and from there a
// release leads back to pending while a mark ends in sent or failed.
TEST(ComposerQueue, ClaimsOnlyTheHeadAndMarksOnce) {
  auto database = migrated_database();
  auto db = database->lock();
  auto a = queue_message(*db, "p", "a", false).value();
  auto b = queue_message(*db, "p", "b", false).value();
  // Not being at the head is an ordinary outcome and no error: the call succeeds and holds an
  // empty optional. The value() here would fail the test on a real store error.
  EXPECT_FALSE(claim_message(*db, b.id, 7, "claude").value());
  auto claimed = claim_message(*db, a.id, 7, "claude").value();
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->state, "delivering");
  // The attempt is counted when the message is claimed, so it stands however the delivery ends.
  EXPECT_EQ(claimed->attempts, 1u);
  EXPECT_EQ(claimed->session_id, 7u);
  EXPECT_EQ(claimed->engine, "claude");
  // A second claim of a delivering message does nothing.
  EXPECT_FALSE(claim_message(*db, a.id, 7, "claude").value());

  // A release puts the message back at the head, ahead of b, and forgets the session. It keeps the
  // reason and the attempt count, on which the retry wait and the giving up depend.
  ASSERT_TRUE(release_message(*db, a.id, "not typed"));
  auto released = message_by_id(*db, a.id).value();
  EXPECT_EQ(released.state, "pending");
  EXPECT_EQ(released.last_error, "not typed");
  EXPECT_EQ(released.attempts, 1u);
  EXPECT_FALSE(released.session_id);
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"a", "b"}));

  // The engine is optional in a claim. This second claim brings the count to 2.
  ASSERT_TRUE(claim_message(*db, a.id, 7, std::nullopt).value());
  ASSERT_TRUE(mark_message_sent(*db, a.id));
  auto sent = message_by_id(*db, a.id).value();
  EXPECT_EQ(sent.state, "sent");
  EXPECT_EQ(sent.attempts, 2u);
  // Success clears the "not typed" reason left by the earlier release.
  EXPECT_FALSE(sent.last_error);
  EXPECT_TRUE(sent.sent_ms);
  // Marks are accepted only for a message that is being delivered, so a second mark is refused
  // with the state it found.
  auto again = mark_message_sent(*db, a.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "message " + std::to_string(a.id) + " is sent, not being delivered");
  EXPECT_EQ(mark_message_failed(*db, 4242, "x").error().message(), "not found: queued message 4242");

  // A message typed at once skips the queue: it starts as delivering with one attempt, although b
  // is still pending ahead of it.
  auto now = record_sent_message(*db, "p", "now", 7, std::nullopt).value();
  EXPECT_EQ(now.state, "delivering");
  EXPECT_EQ(now.attempts, 1u);
  ASSERT_TRUE(mark_message_failed(*db, now.id, "typing failed"));
  auto history = message_history(*db, "p", kHistoryLimit).value();
  // The history holds finished messages only: a was sent and "now" failed, while b is pending and
  // stays out.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].text, "now");  // same millisecond: the higher id first
  EXPECT_EQ(history[0].last_error, "typing failed");
  EXPECT_EQ(texts(pending_messages(*db, "p").value()), (std::vector<std::string>{"b"}));
}

// Of 60 cancelled messages, numbered 0 to 59, the newest 50 come back. Cancelling each one at once
// is what puts it in the history.
TEST(ComposerQueue, HistoryIsCapped) {
  auto database = migrated_database();
  auto db = database->lock();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(cancel_message(*db, queue_message(*db, "p", std::to_string(i), false)->id));
  auto history = message_history(*db, "p", kHistoryLimit).value();
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front().text, "59");
}

TEST(ComposerQueue, JsonForm) {
  auto database = migrated_database();
  auto db = database->lock();
  auto m = queue_message(*db, "p", "hi", false).value();
  auto json = to_json(m);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // Compares names and order, so renaming, adding or reordering a field in to_json fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "target", "text", "state", "interrupt", "createdMs", "sentMs",
                                            "sessionId", "engine", "attempts", "lastError", "lastAttemptMs"}));
  // An unset value is written as null under its key and not left out, so readers can count on
  // every key being there.
  EXPECT_TRUE(json["sentMs"].is_null());
  EXPECT_EQ(json["attempts"], 0);
}

}  // namespace
}  // namespace zuvo::composer
