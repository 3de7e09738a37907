// Every browser tool against the fixture site in this machine's Chromium.
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "browser_tools/page_calls.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "driver_site.hpp"

namespace zuvo::browser_tools {
namespace {

using testing::DriverSite;
using testing::DriverWorld;
using testing::ref_in;

// One row is one tool call with what it must answer and leave behind on the page. The rows share a
// single pane and run from top to bottom, so a row with an empty page starts from whatever the
// rows before it left there: the second click on "Ham" expects false only because the first one
// chose it, and the key b gives "Annb" only after "Ann" was typed.
struct ToolCase {
  std::string what;
  std::string page;  // opened with browser_navigate first; empty: stay
  std::string tool;
  // The arguments, made from the outline of the page as it is before the call.
  std::function<nlohmann::json(const std::string& outline)> arguments;
  // This is searched for anywhere in the answer, so a row can leave out parts that vary: " of Sign
  // in (http" stops before the rest of the address. Starting the text with "ERROR: " pins the call
  // down as refused.
  std::string answer_has;      // the answer (or "ERROR: " and the error) holds this
  // The result is compared as text, which is why rows that ask for a boolean wrap it in
  // String(...).
  std::string check;           // an expression on the page afterwards; empty: none
  // It is read only when check is set. An empty value next to a check is a real expectation, as
  // for the "Notes" field that has to end up cleared.
  std::string check_gives;
};

// The double braces matter: nlohmann::json reads a list of key and value pairs as an object, while
// a single pair of strings would become an array of two.
nlohmann::json at(const std::string& key, const std::string& value) { return {{key, value}}; }
// The ref cannot be known while the table is being built, so this returns a function that looks it
// up once the outline is there. The line is captured by value because the parameter is gone by the
// time that function runs.
auto ref_of(std::string line) {
  return [line](const std::string& outline) { return nlohmann::json{{"ref", ref_in(outline, line)}}; };
}
// Works like ref_of for tools that need more than a ref: the other arguments are kept, and the ref
// is added at the time of the call.
auto with_ref(std::string line, nlohmann::json more) {
  return [line, more](const std::string& outline) {
    // A captured value is const inside the lambda, so the ref goes into a copy.
    auto args = more;
    args["ref"] = ref_in(outline, line);
    return args;
  };
}
// For arguments that do not depend on the page; the outline is accepted and ignored so that the
// function fits ToolCase.
auto fixed(nlohmann::json args) {
  return [args](const std::string&) { return args; };
}

// Each row goes through the same steps: open a page if it names one, take a snapshot, make the
// arguments from that outline, run the tool, then compare the answer and the page. At the end the
// events gathered over the whole run are searched for the actions shown to the user.
TEST(DriverChromium, EveryToolOnTheFixtureSite) {
  // Without a browser on the machine the test counts as skipped, not as failed.
  if (browser::find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  DriverSite site;
  DriverWorld world;
  // The pane has to use the Agents profile, since the tools refuse to drive a pane of the user's
  // own profile.
  ASSERT_TRUE(world.panes->open("a", browser::Profile::Agents));

  // Keep the order when adding rows. Submitting the search leaves the page on /submitted, so back
  // gives /form, forward gives /submitted again, and one more forward finds no page. Rows that end
  // in a refusal often check that the old value is still there, as with "m" after the unknown size
  // "Huge".
  const ToolCase cases[] = {
      {"snapshot lists refs", "/form", "browser_snapshot", fixed({}), "- button \"Go\" [ref=e", "", ""},
      {"click", "", "browser_click", ref_of("button \"Go\""), "Clicked button \"Go\".",
       "document.getElementById('echo').textContent", "go clicked"},
      {"click a check box under its label", "", "browser_click", ref_of("checkbox \"I agree\""),
       "Clicked checkbox \"I agree\".", "String(document.getElementById('agree').checked)", "true"},
      {"click an option of a multiple list", "", "browser_click", ref_of("option \"Ham\""), "Chose \"Ham\".",
       "String(document.querySelectorAll('select')[1].options[1].selected)", "true"},
      {"click it again to toggle it off", "", "browser_click", ref_of("option \"Ham\""), "Chose \"Ham\".",
       "String(document.querySelectorAll('select')[1].options[1].selected)", "false"},
      {"hover", "", "browser_hover", ref_of("button \"Hover me\""), "Pointed at button \"Hover me\".",
       "document.getElementById('echo').textContent", "hovered"},
      {"type", "", "browser_type", with_ref("textbox \"Name\"", at("text", "Ann")), "Typed into textbox \"Name\".",
       "document.getElementById('echo').textContent", "name:Ann"},
      {"press a key into the focused field", "", "browser_press_key", fixed(at("key", "b")), "Pressed b.",
       "document.getElementById('name').value", "Annb"},
      {"type nothing clears", "", "browser_type", with_ref("textbox \"Notes\"", at("text", "")),
       "Cleared textbox \"Notes\".", "document.querySelector('textarea').value", ""},
      {"type into an editable element", "", "browser_type", with_ref("\"Editor\"", at("text", "new words")),
       "Typed into ", "document.querySelector('[contenteditable]').textContent", "new words"},
      {"a disabled field", "", "browser_type", with_ref("textbox \"Locked\"", at("text", "z")),
       "ERROR: textbox \"Locked\" is disabled.", "document.querySelector('[aria-label=Locked]').value", "x"},
      {"a read-only field", "", "browser_type", with_ref("textbox \"Fixed\"", at("text", "z")),
       "ERROR: textbox \"Fixed\" is read-only.", "document.querySelector('[aria-label=Fixed]').value", "y"},
      {"a button is no field", "", "browser_type", with_ref("button \"Go\"", at("text", "z")),
       "ERROR: button \"Go\" is not a field to type into: use the field's own ref.", "", ""},
      {"a list is typed into by choosing", "", "browser_type", with_ref("combobox \"Size\"", at("text", "z")),
       "ERROR: combobox \"Size\" is a list: choose in it with browser_select.", "", ""},
      {"select ignores case and spaces", "", "browser_select",
       with_ref("combobox \"Size\"", {{"values", {"  mEDium "}}}), "Chose \"Medium\" in combobox \"Size\".",
       "document.querySelector('select').value", "m"},
      {"select several", "", "browser_select", with_ref("listbox \"Toppings\"", {{"values", {"cheese", 3, "OLIVES"}}}),
       "Chose \"Cheese\", \"Olives\" in listbox \"Toppings\".",
       "[...document.querySelectorAll('select')[1].selectedOptions].map(o => o.text).join()", "Cheese,Olives"},
      {"select lists the options when none fits", "", "browser_select",
       with_ref("combobox \"Size\"", {{"values", {"Huge"}}}),
       "ERROR: None of those is an option of combobox \"Size\". Its options: \"Small\", \"Medium\", \"Large\".",
       "document.querySelector('select').value", "m"},
      {"select needs values", "", "browser_select", with_ref("combobox \"Size\"", {{"values", {1, 2}}}),
       "ERROR: values is missing: the options to choose, by their text.", "", ""},
      {"select on no list", "", "browser_select", with_ref("button \"Go\"", {{"values", {"x"}}}),
       "ERROR: button \"Go\" is not a dropdown list (a select element): click it and its options instead.", "", ""},
      {"press a bad key", "", "browser_press_key", fixed(at("key", "Hyper+x")),
       "ERROR: hyper is not a modifier key (Control, Shift, Alt, Meta).", "", ""},
      {"type and submit", "", "browser_type", with_ref("textbox \"Search\"", {{"text", "cats"}, {"submit", true}}),
       "Typed into textbox \"Search\" and pressed Enter.", "location.pathname", "/submitted"},
      {"go back", "", "browser_go", fixed(at("action", "back")), "Went back.", "location.pathname", "/form"},
      {"go forward", "", "browser_go", fixed(at("action", "forward")), "Went forward.", "location.pathname",
       "/submitted"},
      {"nothing after the last page", "", "browser_go", fixed(at("action", "forward")),
       "ERROR: There is no page after this one.", "", ""},
      {"go is spelled exactly", "", "browser_go", fixed(at("action", "Back")),
       "ERROR: \"Back\" is not back, forward or reload.", "", ""},
      {"a covered button is not clicked", "/covered", "browser_click", ref_of("button \"Under\""),
       "ERROR: button \"Under\" is covered by region \"Cookie banner\" where it shows: close or move what covers it "
       "first (a dialog, a banner, a menu).",
       "document.title", "Covered"},
      {"scroll down", "/long", "browser_scroll", fixed({{"screens", 2}}), "Scrolled down. The pane shows ",
       "String(scrollY > 0)", "true"},
      {"scroll to an element", "", "browser_scroll", ref_of("button \"Bottom\""), "Brought button \"Bottom\" into view.",
       "String(document.getElementById('bottom').getBoundingClientRect().bottom <= innerHeight)", "true"},
      {"scroll up", "", "browser_scroll", fixed(at("direction", "up")), "Scrolled up.", "", ""},
      {"wait for text", "/late", "browser_wait", fixed(at("text", "Ready now")), "The page shows \"Ready now\".", "", ""},
      {"wait for text to go", "", "browser_wait", fixed(at("gone", "Loading spinner")),
       "The page no longer shows \"Loading spinner\".", "", ""},
      {"wait in vain", "", "browser_wait", fixed({{"text", "Never there"}, {"seconds", 0.5}}),
       "ERROR: After 0.5 s the page still does not show \"Never there\". Take a snapshot to see what it shows.", "", ""},
      {"wait a time", "", "browser_wait", fixed({{"seconds", -5}}), "Waited 0 s.", "", ""},
      {"console", "/console", "browser_console", fixed({}), "bad thing", "", ""},
      {"snapshot of one part", "/signin", "browser_snapshot",
       [](const std::string& outline) { return nlohmann::json{{"ref", "[ref=" + ref_in(outline, "form") + "]"}}; },
       " of Sign in (http", "", ""},
      {"a stale ref", "", "browser_click", fixed(at("ref", "e999999")),
       "ERROR: No element e999999 is on the page now (it changed): take a new snapshot.", "", ""},
      {"a ref that is none", "", "browser_hover", fixed(at("ref", "E4")),
       "ERROR: \"E4\" is not a ref: use one from the snapshot, like e42.", "", ""},
      {"an unknown tool", "", "browser_fly", fixed({}), "ERROR: ZUVOFORGE has no tool browser_fly.", "", ""},
  };
  std::string outline;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The full stop and line break right after the address also rule out a page that was still
    // loading, because that answer goes on with another sentence on the same line.
    if (!c.page.empty()) {
      const auto opened = DriverWorld::text(world.run("browser_navigate", at("url", site.url(c.page))));
      ASSERT_TRUE(opened.starts_with("Opened " + site.url(c.page) + ".\n")) << opened;
    }
    // The outline is taken anew for every row, because an earlier action may have changed the page
    // and its refs.
    outline = DriverWorld::text(world.run("browser_snapshot"));
    const auto answer = DriverWorld::text(world.run(c.tool, c.arguments(outline)));
    // A mismatch does not end the loop, so the later rows still run; the outline is printed
    // because the refs in the call came from it.
    EXPECT_NE(answer.find(c.answer_has), std::string::npos) << answer << "\n--- outline before:\n" << outline;
    if (!c.check.empty()) {
      EXPECT_EQ(world.eval(c.check), c.check_gives) << c.check;
    }
  }
  // The user saw the agent's actions in the pane, before and after.
  auto actions = world.hub->take("agent-browser");
  // All five fields have to match in one and the same event, so an action shown for another pane,
  // agent name or session does not count.
  auto has_action = [&](const std::string& text) {
    return std::any_of(actions.begin(), actions.end(), [&](const auto& a) {
      return a["kind"] == "action" && a["text"] == text && a["pane"] == "a" && a["name"] == "Claude" && a["session"] == 7;
    });
  };
  EXPECT_TRUE(has_action("Clicking button \"Go\""));
  EXPECT_TRUE(has_action("Clicked button \"Go\""));
  EXPECT_TRUE(has_action("Typing into textbox \"Name\""));
}

TEST(DriverChromium, ScreenshotIsAJpegOfThePage) {
  if (browser::find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  DriverSite site;
  DriverWorld world;
  ASSERT_TRUE(world.panes->open("a", browser::Profile::Agents));
  world.run("browser_navigate", at("url", site.url("/form")));
  auto result = world.run("browser_screenshot");
  // The result holds either items or an error text. Asking for the wrong alternative throws, so
  // the kind is settled first; the streamed error text is read only when the assertion fails.
  ASSERT_TRUE(std::holds_alternative<ToolItems>(result)) << std::get<std::string>(result);
  const auto& items = std::get<ToolItems>(result);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["type"], "image");
  EXPECT_EQ(items[0]["mimeType"], "image/jpeg");
  auto bytes = base64_decode_strict(items[0]["data"].get<std::string>());
  ASSERT_TRUE(bytes);
  // The length is settled before single bytes are read, since an index past the end is undefined.
  ASSERT_GE(bytes->size(), 3u);
  // A JPEG begins with the bytes FF D8. The cast keeps a signed char from comparing as -1 with
  // 255.
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[1]), 0xD8);
  EXPECT_EQ(items[1]["text"], "The page " + site.url("/form") + " as the Browser pane shows it.");
}

// Covers both ways to get text into a field: browser_type, which names its field by ref, and
// browser_press_key, which names none and goes to whatever has the focus.
TEST(DriverChromium, GuardedFieldsTakeNoTextNorKeys) {
  if (browser::find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  DriverSite site;
  DriverWorld world;
  ASSERT_TRUE(world.panes->open("a", browser::Profile::Agents));
  world.run("browser_navigate", at("url", site.url("/secrets")));
  const auto outline = DriverWorld::text(world.run("browser_snapshot"));
  // The three refusals share this ending, so the table below holds only the part that differs.
  const std::string tail = "ask the user to type it in the Browser pane themselves.";
  const std::pair<std::string, std::string> typed[] = {
      {"textbox \"Password\"", "textbox \"Password\" is a password field. Agents do not type passwords in ZUVOFORGE: "},
      {"textbox \"Card\"", "textbox \"Card\" asks for payment details. Agents do not type those in ZUVOFORGE: "},
      {"textbox \"Code\"", "textbox \"Code\" asks for a one-time code. Agents do not type those in ZUVOFORGE: "},
  };
  // Draws off the events of opening and reading the page, so that the check after the loop sees
  // only what the refused calls caused.
  world.hub->take("agent-browser");
  for (const auto& [line, refusal] : typed) {
    auto answer = DriverWorld::text(world.run("browser_type", {{"ref", ref_in(outline, line)}, {"text", "1234"}}));
    EXPECT_EQ(answer, "ERROR: " + refusal + tail) << line;
  }
  // Refused before anything happened: no action was shown and nothing typed.
  EXPECT_TRUE(world.hub->take("agent-browser").empty());
  // Four empty values joined by a bar give three bars, so this one text covers every input on the
  // page.
  EXPECT_EQ(world.eval("[...document.querySelectorAll('input')].map(i => i.value).join('|')"), "|||");

  // A key that types a character is refused while a guarded field holds the focus, whichever way
  // the focus got there; Tab and Enter are keys, not text.
  world.run("browser_click", {{"ref", ref_in(outline, "button \"Focus password\"")}});
  // The refusals below prove something only while the password field really has the focus, so the
  // test stops here if it does not.
  ASSERT_EQ(world.eval("document.activeElement.id"), "pw");
  // The four keys type a character in different ways: a letter, a letter with a modifier, a key
  // given by its name, and a digit.
  for (std::string key : {"x", "Shift+A", "space", "7"}) {
    auto answer = DriverWorld::text(world.run("browser_press_key", at("key", key)));
    // The refusal names the focused field, although the call itself gave no ref.
    EXPECT_EQ(answer,
              "ERROR: textbox \"Password\" is a password field. Agents do not type passwords in ZUVOFORGE: " + tail)
        << key;
  }
  // The field is read back as well, because a refusal in words alone would not show that no key
  // was sent.
  EXPECT_EQ(world.eval("document.getElementById('pw').value"), "");
  // Tab passes under the same conditions in which the four keys above were refused.
  EXPECT_TRUE(DriverWorld::text(world.run("browser_press_key", at("key", "Tab"))).starts_with("Pressed Tab."));
  // Typing into a plain field is guarded at the moment of sending too: the page's focus decides.
  auto plain = DriverWorld::text(world.run("browser_type", {{"ref", ref_in(outline, "textbox \"Plain\"")}, {"text", "ok"}}));
  EXPECT_TRUE(plain.starts_with("Typed into textbox \"Plain\".")) << plain;
  EXPECT_EQ(world.eval("document.getElementById('plain').value"), "ok");
}

// Each part leads the tools into a state where they cannot do their work, and checks that the
// answer tells the agent why. The parts share one browser and run in order, and the dialog comes
// last because it blocks the page until it is closed.
TEST(DriverChromium, RemovedElementsPanesAndDialogs) {
  if (browser::find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  DriverSite site;
  DriverWorld world;
  ASSERT_TRUE(world.panes->open("a", browser::Profile::Agents));
  // The second pane belongs to the user's profile and is there only to be refused.
  ASSERT_TRUE(world.panes->open("u", browser::Profile::Default));

  // Before any page: go back on the first entry, and an agent without a pane.
  EXPECT_EQ(DriverWorld::text(world.run("browser_go", at("action", "back"))), "ERROR: There is no page before this one.");
  // Works on a copy, so that world.call keeps its pane for the rest of the test.
  auto no_pane = world.call;
  no_pane.pane.reset();
  EXPECT_EQ(DriverWorld::text(browser_tools::run_browser_tool(no_pane, "browser_snapshot", {})),
            "ERROR: " + std::string(kNoPageYetText));

  // An element removed after the snapshot answers that it is gone, and is not clicked.
  world.run("browser_navigate", at("url", site.url("/removable")));
  auto outline = DriverWorld::text(world.run("browser_snapshot"));
  // Both refs come from the same outline, taken before the removal; a later snapshot would no
  // longer list the doomed button.
  const auto doomed = ref_in(outline, "button \"Doomed\"");
  world.run("browser_click", {{"ref", ref_in(outline, "button \"Remove it\"")}});
  // Neither tool may fall back on the place where the button used to be.
  for (std::string tool : {"browser_click", "browser_hover"}) {
    EXPECT_EQ(DriverWorld::text(world.run(tool, at("ref", doomed))), "ERROR: The element is gone from the page.") << tool;
  }
  // The title is read back to see that the refused calls changed nothing on the page.
  EXPECT_EQ(world.eval("document.title"), "Removable");

  // A pane of the user's own profile is never driven.
  auto user = world.call;
  user.pane = "u";
  // The page is opened through the panes directly, since the tool would refuse. With a real page
  // loaded, the refusals below come from the profile and not from an empty pane.
  ASSERT_TRUE(world.panes->go("u", browser::GoAction::Navigate, site.url("/form")));
  // The same arguments go to all three tools: the profile is what decides, whichever tool is
  // asked.
  for (std::string tool : {"browser_snapshot", "browser_click", "browser_screenshot"}) {
    EXPECT_EQ(DriverWorld::text(browser_tools::run_browser_tool(user, tool, at("ref", "e1"))),
              "ERROR: " + std::string(kUserProfileText))
        << tool;
  }
  EXPECT_EQ(DriverWorld::text(browser_tools::run_browser_tool(user, "browser_navigate", at("url", site.url("/signin")))),
            "ERROR: " + std::string(kUserProfileText));

  // A page that never finishes: the answer says it is still loading, after the limit it waited.
  EXPECT_EQ(load_limit_text(world.call), "30 s");
  // Shortened to keep the test quick. 1500 milliseconds must come out as "1.5 s" in the answer
  // below.
  world.control->load_limit = std::chrono::milliseconds(1500);
  // Started before the call, so the measured time includes the whole wait and cannot be less than
  // the limit.
  const auto started = std::chrono::steady_clock::now();
  auto slow = DriverWorld::text(world.run("browser_navigate", at("url", site.url("/never"))));
  EXPECT_GE(std::chrono::steady_clock::now() - started, world.control->load_limit);
  EXPECT_TRUE(slow.starts_with("Opened " + site.url("/never") + ". It is still loading after 1.5 s.\n")) << slow;
  // Put back because the next navigation would otherwise run under the short limit.
  world.control->load_limit = kPageLoadLimit;

  // An alert the page opens stays for the user. The click that opened it and every call after it
  // end at once with the dialog's own text, not after the page's answer limit.
  world.run("browser_navigate", at("url", site.url("/alert")));
  // This is a new page, so the button's ref has to come from a new outline.
  outline = DriverWorld::text(world.run("browser_snapshot"));
  const std::string dialog = "ERROR: " + std::string(browser::kDialogOpenText) + " (alert \"hello\"): the user has to close it.";
  // One clock covers both the click and the wait. If the two together stay under a single
  // kDevToolsWait, neither of them can have sat out that limit.
  const auto clicked_at = std::chrono::steady_clock::now();
  auto alarm = DriverWorld::text(world.run("browser_click", at("ref", ref_in(outline, "button \"Alarm\""))));
  auto after = DriverWorld::text(world.run("browser_wait", at("text", "anything")));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked_at, kDevToolsWait);
  EXPECT_EQ(alarm, dialog);
  EXPECT_EQ(after, dialog);
  // Closes the dialog in the user's place. The snapshot after it shows that the pane is usable
  // again and the block was not permanent.
  EXPECT_TRUE(world.panes->devtools("a", "Page.handleJavaScriptDialog", {{"accept", true}}).ok);
  EXPECT_TRUE(DriverWorld::text(world.run("browser_snapshot")).starts_with("Read the page as it is now."));
}

}  // namespace
}  // namespace zuvo::browser_tools

namespace zuvo::browser_tools {
namespace {

// browser_navigate blocks until a window answers, so a second thread plays the window while the
// test's own thread makes the call. Three turns follow: the window opens a pane, the window
// reports an error, and nobody answers.
TEST(DriverChromium, NavigateAsksTheWindowForAPane) {
  if (browser::find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  DriverSite site;
  DriverWorld world;
  // With no pane to drive, the navigation has to ask for one.
  world.call.pane.reset();
  // Waits until an "open" event has arrived, for at most thirty seconds, and hands back the events
  // gathered.
  auto open_asks = [&] {
    return world.hub->wait("agent-browser", [](const auto& events) {
      return std::any_of(events.begin(), events.end(), [](const auto& e) { return e["kind"] == "open"; });
    }, std::chrono::seconds(30));
  };
  // Gives the first "open" event, or a null value when there is none. The callers test for null
  // before they read a field.
  auto ask_of = [](const std::vector<nlohmann::json>& events) {
    for (const auto& e : events) {
      if (e["kind"] == "open") return e;
    }
    return nlohmann::json();
  };

  // The window makes a new "agents" pane that loads the address itself, and answers.
  std::thread window([&] {
    auto ask = ask_of(open_asks());
    // Without a request there is nothing to answer. The thread just ends, and the checks on the
    // tool's answer report the failure.
    if (ask.is_null()) return;
    EXPECT_TRUE(ask["pane"].is_null());
    EXPECT_EQ(ask["url"], site.url("/signin"));
    EXPECT_EQ(ask["session"], 7);
    // The pane is opened and sent to the address before the answer goes out, since the answer is
    // what releases the waiting call.
    EXPECT_TRUE(world.panes->open("n", browser::Profile::Agents));
    EXPECT_TRUE(world.panes->go("n", browser::GoAction::Navigate, site.url("/signin")));
    // The request's number ties the answer to the call that waits. The outer result says that the
    // answer was accepted, the inner one that somebody was still waiting for it.
    auto answered = agent_browser_answer(*world.control, ask["ask"].get<std::uint64_t>(), "n", true, std::nullopt);
    EXPECT_TRUE(answered && *answered);
  });
  auto opened = DriverWorld::text(world.run("browser_navigate", {{"url", site.url("/signin")}}));
  // The thread uses local variables by reference and has to end before they do; a std::thread
  // destroyed while still joinable ends the program.
  window.join();
  EXPECT_TRUE(opened.starts_with("Opened " + site.url("/signin") + ".\nPage: Sign in (")) << opened;
  // The new pane is remembered twice, in the call and in the agent's registration, so later calls
  // go to it without asking again.
  EXPECT_EQ(world.call.pane, "n");
  EXPECT_EQ(world.control->registration("token-1")->pane, "n");
  // The first request must be gone from the hub, or the next wait would find it at once and answer
  // the wrong number.
  world.hub->take("agent-browser");

  // An error from the window is the agent's answer, word for word.
  world.call.pane = "closed-one";
  std::thread refusing([&] {
    auto ask = ask_of(open_asks());
    if (ask.is_null()) return;
    // The request names the pane the agent had, unlike the first turn, where it was null.
    EXPECT_EQ(ask["pane"], "closed-one");
    (void)agent_browser_answer(*world.control, ask["ask"].get<std::uint64_t>(), std::nullopt, std::nullopt,
                               "The window is busy.");
  });
  // The address is never loaded: the window's error ends the call first.
  EXPECT_EQ(DriverWorld::text(world.run("browser_navigate", {{"url", "example.com"}})), "ERROR: The window is busy.");
  refusing.join();
  world.hub->take("agent-browser");

  // No answer: after the answer limit the request is gone, and a late answer reaches nobody.
  world.control->pane_answer_limit = std::chrono::seconds(2);
  // Nobody plays the window this time, so the call runs into the limit of two seconds set above.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DriverWorld::text(world.run("browser_navigate", {{"url", "example.com"}})),
            "ERROR: The ZUVOFORGE window did not open a Browser pane in time.");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, world.control->pane_answer_limit);
  // Staying under the default limit shows that the value set on the control is the one in force.
  EXPECT_LT(waited, kPaneAnswerLimit);
  // The request's event is still in the hub after the call gave up, which supplies a genuine
  // number for the late answer.
  auto ask = ask_of(world.hub->take("agent-browser"));
  ASSERT_FALSE(ask.is_null());
  // A late answer is no error: the outer result holds a value, and false inside it says that no
  // call was waiting.
  auto late = agent_browser_answer(*world.control, ask["ask"].get<std::uint64_t>(), "n", false, std::nullopt);
  ASSERT_TRUE(late);
  EXPECT_FALSE(*late);
}

}  // namespace
}  // namespace zuvo::browser_tools
