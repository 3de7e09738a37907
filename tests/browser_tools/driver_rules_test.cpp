// The page driver's rules that need no page: addresses, refs, arguments, labels, click points,
// guarded fields, function results and the answer's layout.
#include <gtest/gtest.h>

#include "browser/browser_panes.hpp"
#include "browser_tools/address_normalise.hpp"
#include "browser_tools/element_calls.hpp"
#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_calls.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "browser_tools/pointer_actions.hpp"
#include "browser_tools/typing_fields.hpp"

namespace zuvo::browser_tools {
namespace {

// Goes through two tables, one of inputs that open and one of inputs that are refused with an
// exact message. An address without a scheme gets https, but localhost and the loopback addresses
// get http, and a short bare number is taken as a port on localhost.
TEST(DriverRules, AddressesOpenOrAreRefused) {
  const std::string kNot = " is not a web address.";
  // A scheme that is given stays as typed, capitals included, and blanks around the address are
  // dropped. "12345" still opens as a port, while "123456" is in the table below.
  const std::pair<std::string, std::string> opened[] = {
      {"  example.com  ", "https://example.com"},
      {"3000", "http://localhost:3000/"},
      {"12345", "http://localhost:12345/"},
      {"localhost:5173/app", "http://localhost:5173/app"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"[::1]:8080", "http://[::1]:8080"},
      {"https://a", "https://a"},
      {"HTTP://Example.com/Path", "HTTP://Example.com/Path"},
      {"example.com:8080/x", "https://example.com:8080/x"},
      {"localhost/x", "http://localhost/x"},
  };
  for (const auto& [url, address] : opened) {
    auto got = page_url_normalise(url);
    // The value is read only after this holds; the error text is streamed only on failure, when
    // there is one.
    ASSERT_TRUE(got) << url << ": " << got.error();
    EXPECT_EQ(*got, address) << url;
  }
  const std::pair<std::string, std::string> refused[] = {
      {"   ", "Give the address to open."},
      {"http://a", "\"http://a\"" + kNot},
      {"https://a b.com", "\"https://a b.com\"" + kNot},
      {"two words", "\"two words\"" + kNot},
      {"123456", "\"123456\" is not a web address (give it as https://\u2026 or localhost:port)."},
      {"intranet", "\"intranet\" is not a web address (give it as https://\u2026 or localhost:port)."},
      {"file:///etc/passwd", "Only http and https pages open in the Browser pane, not file: addresses."},
      {"mailto:a@b.c", "Only http and https pages open in the Browser pane, not mailto: addresses."},
      {"FTP://host.org", "Only http and https pages open in the Browser pane, not ftp: addresses."},
      {":x", "Only http and https pages open in the Browser pane, not : addresses."},
      {"say\"hi\" there", "\"say\\\"hi\\\" there\"" + kNot},
  };
  for (const auto& [url, message] : refused) {
    auto got = page_url_normalise(url);
    ASSERT_FALSE(got) << url << " opened " << *got;
    EXPECT_EQ(got.error(), message) << url;
  }
}

TEST(DriverRules, RefsReadInTheFormsOfAnOutline) {
  // A ref may be copied from the outline with its brackets or its "ref=", or be only the number. A
  // plus sign and blanks around it are accepted too.
  for (std::string ref : {"e42", "[e42]", "ref=e42", "[ref=e42]", "42", "+42", "  e42  ", "e+42"}) {
    auto node = page_parse_ref(ref);
    ASSERT_TRUE(node) << ref;
    EXPECT_EQ(*node, 42) << ref;
  }
  // The letter has to be a small e, given once and directly before a number above zero. Trailing
  // characters and numbers too large to hold are refused rather than cut down to something that
  // fits.
  for (std::string ref : {"E42", "e0", "e-3", "ee42", "e 42", "ref=", "", "e99999999999999999999", "e42x"}) {
    auto node = page_parse_ref(ref);
    ASSERT_FALSE(node) << ref;
    EXPECT_TRUE(node.error().ends_with(" is not a ref: use one from the snapshot, like e42.")) << ref;
  }
  EXPECT_EQ(page_parse_ref("").error(), "\"\" is not a ref: use one from the snapshot, like e42.");
}

TEST(DriverRules, ArgumentsReadByTheirKind) {
  // The values have deliberately mixed kinds, so that each reader meets both what it accepts and
  // what it has to pass over.
  const nlohmann::json args = {{"url", ""},     {"text", "hi"},  {"gone", ""},        {"n", 2.5},  {"i", -3},
                               {"all", true},   {"flag", "true"}, {"ref", "  "},      {"ref2", 7}, {"ref3", " e1 "},
                               {"values", {1, "Small", nullptr, "Large"}}};
  // An empty text counts as given here. Missing means that the key is absent or its value is not
  // text, as for "n" below.
  EXPECT_EQ(required_text(args, "url"), "");
  EXPECT_EQ(required_text(args, "key").error(), "key is missing.");
  EXPECT_EQ(required_text(args, "n").error(), "n is missing.");
  EXPECT_EQ(required_text(nlohmann::json::array({"url"}), "url").error(), "url is missing.");
  EXPECT_EQ(optional_text(args, "text"), "hi");
  // The optional reader differs from the required one: an empty text counts as not given.
  EXPECT_EQ(optional_text(args, "gone"), std::nullopt);
  EXPECT_EQ(optional_ref(args, "ref"), std::nullopt);
  EXPECT_EQ(optional_ref(args, "ref2"), std::nullopt);
  // The ref comes back with its blanks; page_parse_ref is the one that drops them.
  EXPECT_EQ(optional_ref(args, "ref3"), " e1 ");
  EXPECT_TRUE(flag(args, "all"));
  // Only a real true sets a flag, not the text "true".
  EXPECT_FALSE(flag(args, "flag"));
  EXPECT_EQ(number(args, "n"), 2.5);
  EXPECT_EQ(number(args, "i"), -3.0);
  EXPECT_EQ(number(args, "text"), std::nullopt);
  // Entries that are not text are skipped, and the order of the others is kept. If none is left,
  // or the value is no list at all, the result is empty, as the next two checks show.
  EXPECT_EQ(select_values(args), (std::vector<std::string>{"Small", "Large"}));
  EXPECT_EQ(select_values({{"values", {1, 2}}}), std::nullopt);
  EXPECT_EQ(select_values({{"values", "Small"}}), std::nullopt);
  // Whole numbers lose their decimal point, and fractions keep the digits needed to tell them
  // apart.
  for (auto [seconds, text] : {std::pair{30.0, "30"}, {2.5, "2.5"}, {0.0, "0"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}}) {
    EXPECT_EQ(seconds_text(seconds), text);
  }
}

TEST(DriverRules, LabelsNameElementsForMessages) {
  auto tree = [](nlohmann::json nodes) { return nlohmann::json{{"nodes", nodes}}; };
  // Longer than the 80 characters a label keeps of a name.
  const std::string long_name(100, 'n');
  struct Case {
    nlohmann::json answer;
    std::string node_name;
    std::string label;
  };
  // The label is made of role and name where the tree has them. Without a name the ref number
  // takes its place, and without a role the word is "element". Ignored nodes and nodes with
  // another id are passed over, leaving the node's own name in small letters. The id 7.0 does not
  // match 7, so that row gives "text e7" and not "link e7".
  const Case cases[] = {
      {tree({{{"backendDOMNodeId", 7}, {"role", {{"value", "button"}}}, {"name", {{"value", "Go\n\tnow  please"}}}}}),
       "BUTTON", "button \"Go now please\""},
      {tree({{{"backendDOMNodeId", 7}, {"role", {{"value", "StaticText"}}}}}), "#text", "text e7"},
      {tree({{{"backendDOMNodeId", 7}, {"name", {{"value", long_name}}}}}), "DIV",
       "element \"" + std::string(80, 'n') + "\""},
      {tree({{{"backendDOMNodeId", 7}, {"ignored", true}, {"role", {{"value", "generic"}}}},
             {{"backendDOMNodeId", 7}, {"role", {{"value", "link"}}}, {"name", {{"value", "Later"}}}}}),
       "A", "link \"Later\""},
      {tree({{{"backendDOMNodeId", 8}, {"role", {{"value", "link"}}}}}), "DIV", "div e7"},
      {tree({{{"backendDOMNodeId", 7.0}, {"role", {{"value", "link"}}}}}), "#text", "text e7"},
      {nlohmann::json(), "", " e7"},
  };
  for (const auto& c : cases) EXPECT_EQ(element_label(c.answer, 7, c.node_name), c.label) << c.answer.dump();
  // Each text is put in quotes for a message, and entries of other kinds are dropped.
  EXPECT_EQ(json_string_items({"a", 1, nullptr, "b"}), (std::vector<std::string>{"\"a\"", "\"b\""}));
  EXPECT_EQ(described_node_name({{"node", {{"nodeName", "INPUT"}}}}), "INPUT");
  EXPECT_EQ(described_node_name({{"node", {{"nodeName", 3}}}}), std::nullopt);
  // DevTools gives attributes as one flat list of names and values in turn. Names are put in small
  // letters, and the last name, "id", is dropped because no value follows it.
  EXPECT_EQ(described_attributes({{"attributes", {"TYPE", "password", "id"}}}),
            (std::map<std::string, std::string>{{"type", "password"}}));
}

TEST(DriverRules, FunctionResultsAndRefusals) {
  // The most telling text wins: the exception's description, then the general text, then a fixed
  // phrase. The last row shows that the key alone makes it a failure, even when its value is null.
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"exceptionDetails", {{"exception", {{"description", "Error: no"}}}, {"text", "Uncaught"}}}},
       "The page refused it: Error: no"},
      {{{"exceptionDetails", {{"text", "Uncaught"}}}}, "The page refused it: Uncaught"},
      {{{"exceptionDetails", nullptr}}, "The page refused it: an exception"},
  };
  for (const auto& [answer, text] : refused) EXPECT_EQ(function_result(answer).error(), text);
  // A function that returns nothing succeeds with a null value.
  EXPECT_EQ(*function_result({{"result", {{"type", "undefined"}}}}), nlohmann::json());
  EXPECT_EQ(*function_result({{"result", {{"value", "ok"}}}}), "ok");
}

TEST(DriverRules, DevToolsFailuresReadForAnAgent) {
  const nlohmann::json params = {{"text", std::string(400, 'a') + "\u00e9"}};
  const auto text = devtools_failure_text("Node not found", "DOM.focus", params);
  // Cutting by bytes is right here, because the first 300 characters are all plain ASCII and the
  // accented one comes well after them.
  const std::string expected_params = params.dump().substr(0, 300);
  EXPECT_EQ(text, "Node not found (DevTools DOM.focus " + expected_params + ")");
  // Characters, not bytes: a multi-byte character at the cut stays whole.
  std::string accents;
  for (int i = 0; i < 400; ++i) accents += "\u00e9";
  std::string kept;
  // The parameters begin with {"t":" which is 6 characters, so 294 of the 300 that are kept remain
  // for the accented letters.
  for (int i = 0; i < 294; ++i) kept += "\u00e9";
  EXPECT_EQ(devtools_failure_text("x", "M", {{"t", accents}}), "x (DevTools M {\"t\":\"" + kept + ")");
  // A timeout is recognised by how the text ends, whatever stands before it, and the method and
  // parameters are left out.
  EXPECT_EQ(devtools_failure_text("the window did not answer in time", "M", {}), kDialogText);
  EXPECT_EQ(devtools_failure_text("page says: did not answer in time", "M", {}), kDialogText);
  // A page's own dialog is named as the browser words it, whatever its message says.
  const std::string dialog = std::string(browser::kDialogOpenText) + " (alert \"did not answer in time\"): the user has to close it.";
  // The dialog's message contains the timeout phrase, but not at the end, and the text has to come
  // through unchanged.
  EXPECT_EQ(devtools_failure_text(dialog, "Runtime.evaluate", {}), dialog);
}

TEST(DriverRules, ClickPointsFromQuadsAndTheViewport) {
  // A quad is exactly eight numbers. Six are too few and nine are too many, but an entry that is
  // not a number is skipped before the count, so the middle case still passes.
  EXPECT_EQ(quad_from_json({0, 0, 10, 0, 10, 10}), std::nullopt);
  EXPECT_EQ(quad_from_json({0, 0, "x", 10, 0, 10, 10, 0, 10}), (Quad{0, 0, 10, 0, 10, 10, 0, 10}));
  EXPECT_EQ(quad_from_json({0, 0, 10, 0, 10, 10, 0, 10, 5}), std::nullopt);
  EXPECT_DOUBLE_EQ(quad_area({0, 0, 10, 0, 10, 10, 0, 10}), 100);
  // The same square with its corners in the opposite order: the area must not turn negative.
  EXPECT_DOUBLE_EQ(quad_area({0, 0, 0, 10, 10, 10, 10, 0}), 100);

  // Two lines of a link: the larger wins; of two equal ones, the later.
  auto bigger = largest_quad({{"quads", {{0, 0, 50, 0, 50, 10, 0, 10}, {0, 20, 20, 20, 20, 30, 0, 30}}}});
  ASSERT_TRUE(bigger);
  // The first quad covers 50 by 10, which is 500, against 200 for the second; index 2 is the x of
  // the second corner.
  EXPECT_EQ((*bigger)[2], 50);
  auto later = largest_quad({{"quads", {{0, 0, 10, 0, 10, 10, 0, 10}, {0, 20, 10, 20, 10, 30, 0, 30}}}});
  ASSERT_TRUE(later);
  // Both cover 100, and the first corner's y of 20 tells the later one apart.
  EXPECT_EQ((*later)[1], 20);
  EXPECT_EQ(largest_quad({{"quads", {{0, 0, 0, 0, 0, 10, 0, 10}}}}), std::nullopt);  // zero width
  EXPECT_EQ(largest_quad({{"quads", "none"}}), std::nullopt);

  const nlohmann::json metrics = {{"cssLayoutViewport", {{"clientWidth", 800}, {"clientHeight", 600}}}};
  struct Case {
    Quad quad;
    nlohmann::json metrics;
    std::optional<std::pair<double, double>> point;
  };
  // The quad is cut to the view before its centre is taken. From -40 to 60 only 0 to 60 is
  // visible, so x is 30. The oversized one is cut to 800 by 600 and gives 400 and 300. Without
  // metrics only the left and top edges are applied, so 10000 gives a y of 5000.
  const Case cases[] = {
      {{10, 10, 30, 10, 30, 20, 10, 20}, metrics, std::pair{20.0, 15.0}},
      {{-40, 0, 60, 0, 60, 10, -40, 10}, metrics, std::pair{30.0, 5.0}},             // partly off the left edge
      {{-100, -100, 2000, -100, 2000, 2000, -100, 2000}, metrics, std::pair{400.0, 300.0}},  // larger than the view
      {{10, 700, 30, 700, 30, 720, 10, 720}, metrics, std::nullopt},                  // below the view
      {{-40, -40, 60, -40, 60, 10000, -40, 10000}, nlohmann::json::object(), std::pair{30.0, 5000.0}},
  };
  for (const auto& c : cases) {
    auto point = visible_centre(c.quad, c.metrics);
    // Both have to agree on whether there is a point before either one is read.
    ASSERT_EQ(point.has_value(), c.point.has_value());
    if (point) {
      EXPECT_DOUBLE_EQ(point->x, c.point->first);
      EXPECT_DOUBLE_EQ(point->y, c.point->second);
    }
  }
  EXPECT_EQ(mouse_event_params(1.5, 2, "mouseMoved", "none", 0),
            (nlohmann::json{{"type", "mouseMoved"}, {"x", 1.5}, {"y", 2.0}, {"button", "none"}, {"buttons", 0},
                            {"clickCount", 0}, {"pointerType", "mouse"}}));
  EXPECT_EQ(mouse_event_params(1, 2, "mousePressed", "left", 1)["clickCount"], 1);
  // nlohmann::json holds a NaN as a number and merely prints it as null, so is_null() is true only
  // if the function puts a real null there.
  EXPECT_TRUE(mouse_event_params(std::nan(""), 2, "mouseReleased", "left", 0)["x"].is_null());
}

TEST(DriverRules, GuardedFieldsAreRefused) {
  const std::string kPassword = " is a password field. Agents do not type passwords in ZUVOFORGE: ";
  const std::string kAsksPassword = " asks for a password. Agents do not type passwords in ZUVOFORGE: ";
  const std::string kPayment = " asks for payment details. Agents do not type those in ZUVOFORGE: ";
  const std::string kCode = " asks for a one-time code. Agents do not type those in ZUVOFORGE: ";
  const std::string kTail = "ask the user to type it in the Browser pane themselves.";
  struct Case {
    std::string node;
    std::optional<std::string> type;
    std::optional<std::string> autocomplete;
    std::optional<std::string> refusal;  // the text after the label
  };
  // The type counts only on an input element and is checked before autocomplete. Autocomplete is
  // split at white space and compared by whole words without regard to case, so "new-passwords"
  // passes. When several words match, their order does not matter: a password word comes before
  // payment, and payment before a one-time code.
  const Case cases[] = {
      {"INPUT", "Password", "username", kPassword},
      {"input", "password", std::nullopt, kPassword},
      {"TEXTAREA", "password", std::nullopt, std::nullopt},
      {"INPUT", "text", "section-pay billing CC-Number", kPayment},
      {"INPUT", "text", "cc-name cc-type cc-given-name", std::nullopt},
      {"INPUT", "text", "one-time-code cc-csc", kPayment},
      {"INPUT", "text", "cc-number current-password", kAsksPassword},
      {"INPUT", "text", "new-passwords", std::nullopt},
      {"INPUT", "text", "\tone-time-code\n", kCode},
      {"DIV", std::nullopt, "new-password", kAsksPassword},
      {"INPUT", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto refusal = page_type_guard(c.node, c.type, c.autocomplete, "textbox \"F\"");
    // Compared first, so that a guard which is missing and one which is not wanted both stop the
    // test with the row named.
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << c.node << " " << c.autocomplete.value_or("-");
    if (refusal) {
      EXPECT_EQ(*refusal, "textbox \"F\"" + *c.refusal + kTail);
    }
  }
}

TEST(DriverRules, AnswersLayOutTheirParts) {
  // The last number is the count of lines left out; at zero the closing note is not written.
  PageSnapshot empty{"(the page shows nothing to read)\n", "", "", 0, 0};
  // The parts keep their places when empty: a missing title gets a placeholder, a missing address
  // leaves the brackets empty, and without console text no line is added.
  EXPECT_EQ(answer_text("Read the page as it is now.", empty, ""),
            "Read the page as it is now.\nPage: (no title) ()\n\n(the page shows nothing to read)\n");
  // Console text goes between the page line and the outline, and the 12 appears in the closing
  // note.
  PageSnapshot cut{"- button \"A\" [ref=e1]\n", "T", "https://x.test/", 1, 12};
  EXPECT_EQ(answer_text("Clicked button \"A\".", cut, "[error] bad\n"),
            "Clicked button \"A\".\nPage: T (https://x.test/)\n[error] bad\n\n- button \"A\" [ref=e1]\n"
            "\u2026 12 more lines are left out: read a part with browser_snapshot and its ref.\n");

  // A tree without a RootWebArea takes its first node for the title; a long title is cut.
  const nlohmann::json tree = {{"nodes",
                                {{{"nodeId", "1"}, {"role", {{"value", "generic"}}}, {"name", {{"value", std::string(250, 't')}}}},
                                 {{"nodeId", "2"}, {"role", {{"value", "button"}}}, {"name", {{"value", "B"}}}}}}};
  auto snapshot = snapshot_of_tree(tree, std::nullopt, kActionCaps);
  ASSERT_TRUE(snapshot);
  // Of the 250 characters 200 stay, and the ellipsis is added on top of them.
  EXPECT_EQ(snapshot->title, std::string(200, 't') + "\u2026");
  // Nodes that are not a list are treated as a page with nothing on it, not as an error.
  EXPECT_EQ(snapshot_of_tree({{"nodes", "x"}}, std::nullopt, kActionCaps)->text, "(the page shows nothing to read)\n");
}

}  // namespace
}  // namespace zuvo::browser_tools
