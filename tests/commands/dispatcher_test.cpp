/*
 * Follows a command from its name in the table, through argument decoding, to its one reply. Small
 * handlers stand in for real commands; run_named calls them directly to check values and error
 * texts, while the routing tests go through Dispatcher::invoke with their own bindings. Handlers
 * that return a hash of their thread id show where they ran, which is compared with the hash of
 * the test's thread. Answers that may come from a runtime thread are collected through promises,
 * and the test waits on those before its locals go away.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/boost.hpp"
#include "runtime/invoke_key.hpp"

namespace zuvo::commands {
namespace {

// Arguments are read in the order id, data, note, and the first bad one ends the handler, so that
// order decides which key the error text names.
Reply echo_id(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto data = ctx.arg<std::string>("data");
  auto note = ctx.optional_arg<std::string>("note");
  // An absent note becomes JSON null, so the key is there either way. Wrapping the string in json
  // gives both branches of the conditional a common type.
  return Reply::success({{"id", id}, {"data", data}, {"note", note ? nlohmann::json(*note) : nullptr}});
}

Reply with_channel(CommandContext& ctx) {
  auto channel = ctx.channel_arg();
  return Reply::success(channel.id());
}

// The result of state() is dropped, so the failure the test expects can only come from the call
// itself leaving the handler.
Reply needs_state(CommandContext& ctx) {
  ctx.state();
  return Reply::success();
}

Reply thread_id(CommandContext&) {
  return Reply::success(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

Reply throws_runtime_error(CommandContext&) { throw std::runtime_error("the disk went away"); }

// An int is not derived from std::exception, so this needs a catch-all handler, and the reply can
// only say "unknown exception".
Reply throws_other(CommandContext&) { throw 7; }

// Has two ways to fail: arg() leaves the function on a bad value, while a negative zone comes back
// as an error in the Result.
Result<int> zone_of(CommandContext& ctx) {
  auto zone = ctx.arg<int>("zone");
  if (zone < 0) return fail(CommandError::not_found("zone " + std::to_string(zone)));
  return zone;
}

Reply tries_zone(CommandContext& ctx) {
  // TRY unwraps the value or ends the handler with the error, so zone 4 gives 8 and zone -3 gives
  // the NotFound reply.
  int zone = TRY(zone_of(ctx));
  return Reply::success(zone * 2);
}

// Skips the table, the bindings and the choice of thread. The name therefore doesn't select the
// handler; it only shows up in error texts, which is why unrelated handlers can run as
// terminal_write.
Reply run_named(const std::shared_ptr<App>& app, std::string name, nlohmann::json args, Handler handler) {
  Invocation invocation{std::move(name), std::move(args), std::nullopt, {}};
  return Dispatcher::run_handler(app, handler, invocation);
}

TEST(CommandTable, HasEveryNameOnceAndTheMainThreadMarks) {
  auto table = command_table();
  std::set<std::string_view> names;
  int main_thread = 0;
  for (const auto& command : table) {
    names.insert(command.name);
    // The bool counts as 0 or 1, so the sum is the number of marked commands. Marking or unmarking
    // a command means changing the expected 25 below.
    main_thread += command.main_thread;
  }
  // The set drops repeated names, so equal sizes prove that each name is there once.
  EXPECT_EQ(names.size(), table.size());
  EXPECT_EQ(main_thread, 25);
  EXPECT_TRUE(table[*command_index("window_set_zoom")].main_thread);
  EXPECT_TRUE(table[*command_index("window_hold_caret")].main_thread);
  EXPECT_FALSE(table[*command_index("terminal_write")].main_thread);
  // Lookup is exact: a different case or a mere prefix finds nothing.
  EXPECT_FALSE(command_index("Terminal_write"));
  EXPECT_FALSE(command_index("terminal_writ"));
}

TEST(Dispatcher, ArgumentDecodingFailures) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  struct Case {
    nlohmann::json args;
    std::string expected;
  };
  // A null id is reported just like a missing one. Numbers are neither converted from strings nor
  // rounded, and 4294967296 is one more than a u32 can hold.
  const Case cases[] = {
      {{{"data", "x"}}, "invalid args `id` for command `terminal_write`: command terminal_write missing required key id"},
      {{{"id", nullptr}, {"data", "x"}},
       "invalid args `id` for command `terminal_write`: command terminal_write missing required key id"},
      {{{"id", "5"}, {"data", "x"}},
       "invalid args `id` for command `terminal_write`: invalid type: string \"5\", expected u32"},
      {{{"id", -1}, {"data", "x"}},
       "invalid args `id` for command `terminal_write`: invalid value: integer `-1`, expected u32"},
      {{{"id", 4294967296ULL}, {"data", "x"}},
       "invalid args `id` for command `terminal_write`: invalid value: integer `4294967296`, expected u32"},
      {{{"id", 1.5}, {"data", "x"}},
       "invalid args `id` for command `terminal_write`: invalid type: floating point `1.5`, expected u32"},
      {{{"id", 1}, {"data", 7}},
       "invalid args `data` for command `terminal_write`: invalid type: integer `7`, expected a string"},
      {{{"id", 1}, {"data", "x"}, {"note", true}},
       "invalid args `note` for command `terminal_write`: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) {
    auto reply = run_named(app, "terminal_write", c.args, echo_id);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.value, c.expected) << c.args;
  }
  // The largest u32 still passes, an unknown key is ignored, and the absent note is no error.
  auto ok = run_named(app, "terminal_write", {{"id", 4294967295u}, {"data", "x"}, {"extra", 1}}, echo_id);
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.value["id"], 4294967295u);
  EXPECT_TRUE(ok.value["note"].is_null());
}

TEST(Dispatcher, ChannelArgumentForm) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  EXPECT_EQ(run_named(app, "terminal_spawn", {{"onEvent", "__CHANNEL__:42"}}, with_channel).value, 42);
  // The prefix has to be followed by digits and nothing else, so an empty id, a letter, a bare
  // number and a trailing blank are all refused.
  for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:x", "42", "__CHANNEL__:1 "}) {
    auto reply = run_named(app, "terminal_spawn", {{"onEvent", bad}}, with_channel);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, std::string("invalid args `onEvent` for command `terminal_spawn`: invalid channel value `") +
                               bad + "`, expected a string in the `__CHANNEL__:ID` format");
  }
}

TEST(Dispatcher, RawBodyAndUnmanagedState) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  // The third member carries the body as bytes. Named arguments can't be read from it, and the
  // error says so instead of calling the key missing.
  Invocation raw{"chat_file_put", nlohmann::json::object(), std::string("bytes"), {}};
  auto reply = Dispatcher::run_handler(app, echo_id, raw);
  EXPECT_EQ(reply.value,
            "invalid args `id` for command `chat_file_put`: command chat_file_put expected a value for key id "
            "but the IPC call used a bytes payload");
  auto unmanaged = run_named(app, "prefs_get", nlohmann::json::object(), needs_state);
  EXPECT_FALSE(unmanaged.ok);
  EXPECT_TRUE(unmanaged.value.get<std::string>().starts_with("state not managed for field `state` on command `prefs_get`"));
}

TEST(Dispatcher, AnswersEveryFailureOfAWrapperOnce) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  struct Case {
    Handler handler;
    nlohmann::json args;
    bool ok;
    // The ordered type keeps "kind" before "message", which matters because the replies are
    // compared as dumped text.
    nlohmann::ordered_json value;
  };
  const Case cases[] = {
      {throws_runtime_error, nlohmann::json::object(), false,
       {{"kind", "Internal"}, {"message", "background task failed: the disk went away"}}},
      {throws_other, nlohmann::json::object(), false,
       {{"kind", "Internal"}, {"message", "background task failed: unknown exception"}}},
      {tries_zone, {{"zone", -3}}, false, {{"kind", "NotFound"}, {"message", "not found: zone -3"}}},
      {tries_zone, {{"zone", 4}}, true, 8},
      {tries_zone, {{"zone", "x"}}, false,
       "invalid args `zone` for command `terminal_write`: invalid type: string \"x\", expected i32"},
  };
  for (const auto& c : cases) {
    auto reply = run_named(app, "terminal_write", c.args, c.handler);
    EXPECT_EQ(reply.ok, c.ok) << c.args;
    EXPECT_EQ(reply.value.dump(), c.value.dump()) << c.args;
  }
}

TEST(Dispatcher, RoutesByTableAndAnswersOnce) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  const Binding bindings[] = {{"terminal_write", thread_id}, {"window_set_zoom", thread_id}};
  Dispatcher dispatcher(app, bindings);
  // For an unknown or unbound name invoke returns false and must leave the callback alone, so
  // FAIL() marks a call that should not happen.
  EXPECT_FALSE(dispatcher.invoke({"nope", {}, {}, {}}, [](Reply) { FAIL(); }));
  EXPECT_FALSE(dispatcher.invoke({"terminal_kill", {}, {}, {}}, [](Reply) { FAIL(); }));  // not bound

  auto self = std::hash<std::thread::id>{}(std::this_thread::get_id());
  // A promise takes one value only; a second answer would make set_value throw. The get() below
  // also waits for the reply, so the lambda's reference stays valid.
  std::promise<Reply> async_answer;
  ASSERT_TRUE(dispatcher.invoke({"terminal_write", {}, {}, {}}, [&](Reply r) { async_answer.set_value(r); }));
  EXPECT_NE(async_answer.get_future().get().value.get<std::size_t>(), self);
  std::promise<Reply> sync_answer;
  // This command carries the main-thread mark, and with main_thread_inline set it runs on the
  // calling thread.
  ASSERT_TRUE(dispatcher.invoke({"window_set_zoom", {}, {}, {}}, [&](Reply r) { sync_answer.set_value(r); }));
  EXPECT_EQ(sync_answer.get_future().get().value.get<std::size_t>(), self);
  EXPECT_EQ(not_found_text("nope"), "Command nope not found");
}

// For the nested call below: a command that invokes another one while it holds its slot.
Dispatcher* g_dispatcher = nullptr;
// The pointers refer to locals of the test below, so invokes_nested may run only while that test
// is active and has set all three.
InlineSlots* g_slots = nullptr;
std::promise<Reply>* g_nested = nullptr;

Reply invokes_nested(CommandContext&) {
  // The outer command still holds its slot during this call. With a single slot the nested command
  // finds none free, and its reply arrives through the promise from another thread.
  g_dispatcher->invoke({"terminal_write", {}, {}, {}}, [](Reply r) { g_nested->set_value(r); }, g_slots);
  return Reply::success(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

TEST(Dispatcher, LentThreadsRunAsynchronousCommandsWhileOneIsFree) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 2});
  const Binding bindings[] = {{"terminal_resize", invokes_nested}, {"terminal_write", thread_id}};
  Dispatcher dispatcher(app, bindings);
  InlineSlots slots(1);
  std::promise<Reply> nested;
  g_dispatcher = &dispatcher;
  g_slots = &slots;
  g_nested = &nested;
  const auto self = std::hash<std::thread::id>{}(std::this_thread::get_id());

  // The first command runs here and has answered when invoke returns; the one it starts finds the
  // only slot taken and goes to the runtime.
  std::optional<Reply> answer;
  // A plain optional is enough here because the callback runs on this thread before invoke
  // returns; the nested reply has no such guarantee and needs the promise.
  ASSERT_TRUE(dispatcher.invoke({"terminal_resize", {}, {}, {}}, [&](Reply r) { answer = r; }, &slots));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value.get<std::size_t>(), self);
  EXPECT_NE(nested.get_future().get().value.get<std::size_t>(), self);

  // The slot came back.
  answer.reset();
  ASSERT_TRUE(dispatcher.invoke({"terminal_write", {}, {}, {}}, [&](Reply r) { answer = r; }, &slots));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value.get<std::size_t>(), self);

  // Lending no thread keeps every asynchronous command on the runtime.
  InlineSlots none(0);
  // With no slot to lend, the answer comes from a runtime thread, so a promise is used again.
  std::promise<Reply> elsewhere;
  ASSERT_TRUE(dispatcher.invoke({"terminal_write", {}, {}, {}}, [&](Reply r) { elsewhere.set_value(r); }, &none));
  EXPECT_NE(elsewhere.get_future().get().value.get<std::size_t>(), self);

  // A runtime task may still hold the last reference to the application after its answer arrived:
  // let the runtime finish first, so the application never ends on one of its own threads.
  app->runtime().join();
}

TEST(InvokeKey, Z85AndFreshKeys) {
  // Z85 turns each 4 bytes into 5 characters, so these 8 bytes give 10. By the same ratio, the 20
  // characters of a key correspond to 16 bytes.
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  auto a = make_invoke_key();
  auto b = make_invoke_key();
  EXPECT_EQ(a.size(), 20u);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zuvo::commands
