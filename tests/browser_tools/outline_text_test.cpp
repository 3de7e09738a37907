// The page outline over accessibility trees recorded from this machine's Chromium (the fixture
// pages of tests/fixtures/site, recorded with record_ax_tree.py) and over small hand-made trees.
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "browser_tools/outline_text.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "test_paths.hpp"

namespace zuvo::browser_tools {
namespace {

// A file that cannot be opened reads as empty input, and the parser throws on that, so a lost
// recording cannot pass for an empty tree.
nlohmann::json recorded(const std::string& name) {
  std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/site/ax_trees/" + name);
  return nlohmann::json::parse(in);
}

// A node of a hand-made tree: id, role, name, children, then any further members.
nlohmann::json node(int id, std::string role, std::string name = "", std::vector<int> children = {},
                    nlohmann::json extra = nlohmann::json::object()) {
  // The node id is written as a string and the DOM id below as a number, both from the same id.
  // That is why a node made with id 3 is expected as ref e3.
  nlohmann::json n = {{"nodeId", std::to_string(id)}, {"role", {{"type", "role"}, {"value", role}}}};
  // An empty name leaves the member out, so the tests also cover nodes that have no name at all.
  if (!name.empty()) n["name"] = {{"type", "computedString"}, {"value", name}};
  nlohmann::json ids = nlohmann::json::array();
  for (int child : children) ids.push_back(std::to_string(child));
  // Written even when there are no children, because page() reads this member from each node
  // through a const reference.
  n["childIds"] = ids;
  n["backendDOMNodeId"] = id;
  // Replaces whole top-level members: an extra "properties" or "value" takes the place of one with
  // the same name and is not merged into it.
  n.update(extra);
  return n;
}

// Builds the properties member in its nested form and returns it wrapped in an object, ready to be
// passed as the extra argument of node(). The type is the same filler for each property; only name
// and value differ between cases.
nlohmann::json props(std::initializer_list<std::pair<const char*, nlohmann::json>> list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [name, value] : list) out.push_back({{"name", name}, {"value", {{"type", "x"}, {"value", value}}}});
  return {{"properties", out}};
}

// Returns the error text in place of the outline, so a refused tree shows its message in the
// failed comparison instead of ending the test on a bad access.
std::string outline_of(const nlohmann::json& nodes, AnswerCaps caps = kSnapshotCaps) {
  auto snapshot = snapshot_of_tree({{"nodes", nodes}}, std::nullopt, caps);
  return snapshot ? snapshot->text : snapshot.error();
}

nlohmann::json page(std::vector<nlohmann::json> body, std::string url = "https://site.test/page") {
  // The root holds the nodes that no other node holds.
  std::set<std::string> held;
  // Collects the ids that some node names as its child. Without this, a child would hang both
  // under its parent and under the root.
  for (const auto& n : body) {
    for (const auto& child : n["childIds"]) held.insert(child.get<std::string>());
  }
  std::vector<int> ids;
  for (const auto& n : body) {
    // Keeps the order of the body. With a combobox 6 holding 7, and a separate 8, the root gets 6
    // and 8.
    if (!held.contains(n["nodeId"].get<std::string>())) ids.push_back(std::stoi(n["nodeId"].get<std::string>()));
  }
  nlohmann::json root = node(1, "RootWebArea", "Title", ids, props({{"url", url}}));
  nlohmann::json nodes = nlohmann::json::array({root});
  for (auto& n : body) nodes.push_back(n);
  return nodes;
}

TEST(Outline, SignInPageReadsAsTheWorkedExample) {
  auto snapshot = snapshot_of_tree(recorded("signin.json"), std::nullopt, kSnapshotCaps);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->title, "Sign in");
  EXPECT_TRUE(snapshot->url.ends_with("/signin")) << snapshot->url;
  // The text fixes the order within a line: role, name, ref, flags, then the value or the link
  // target. Children stand two spaces deeper under a line that ends with a colon.
  EXPECT_EQ(snapshot->text,
            "- heading \"Sign in\" [ref=e11] [level=1]\n"
            "- text: Use your work account. It takes a minute. [ref=e14]\n"
            "- form [ref=e20]:\n"
            "  - textbox \"User name\" [ref=e21] [required] [focused] value=\"ann\"\n"
            "  - checkbox \"Remember me\" [ref=e22] [unchecked]\n"
            "  - button \"Continue\" [ref=e23] [disabled]\n"
            "- link \"Help\" [ref=e30] -> /help\n");
  // Counts entries, which here are the seven lines of the text above.
  EXPECT_EQ(snapshot->shown, 7u);
  EXPECT_EQ(snapshot->left_out, 0u);

  // One part: the form at indent 0, the page's title and address still from the root.
  auto part = snapshot_of_tree(recorded("signin.json"), 20, kSnapshotCaps);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->title, "Sign in");
  EXPECT_TRUE(part->text.starts_with("- form [ref=e20]:\n  - textbox")) << part->text;
  // An id that is not in the tree gives an error naming the ref, not an empty outline.
  auto missing = snapshot_of_tree(recorded("signin.json"), 999, kSnapshotCaps);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No element e999 is on the page now (it changed): take a new snapshot.");
}

TEST(Outline, CapsCutTheRecordedOptionsPage) {
  const auto tree = recorded("options.json");
  auto whole = snapshot_of_tree(tree, std::nullopt, kSnapshotCaps);
  ASSERT_TRUE(whole);
  // All 100 options of one container are listed; the first is the chosen one.
  const auto first_line = whole->text.substr(0, whole->text.find('\n'));
  EXPECT_TRUE(first_line.starts_with("- combobox \"Size\" [ref=e60] value=\"Choice 0\" options: \"Choice 0\" (selected), "
                                     "\"Choice 1\", "))
      << first_line;
  EXPECT_TRUE(first_line.ends_with(", \"Choice 99\"")) << first_line;
  EXPECT_EQ(whole->left_out, 0u);
  const std::size_t entries = whole->shown;  // the combobox, the list and its 50 items
  EXPECT_EQ(entries, 52u);

  struct Cap {
    AnswerCaps caps;
    std::size_t shown;
  };
  // The last two rows pin the edge of the byte cap. The line break counts, so a cap of the line's
  // size plus one lets the combobox through, and one byte less shows nothing, since an entry is
  // not cut in the middle. The first two rows stop on the line count instead.
  const Cap caps[] = {{{1, 48000}, 1}, {{3, 48000}, 3}, {{1500, first_line.size() + 1}, 1}, {{1500, first_line.size()}, 0}};
  for (const auto& c : caps) {
    auto cut = snapshot_of_tree(tree, std::nullopt, c.caps);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->shown, c.shown) << c.caps.max_lines << "/" << c.caps.max_bytes;
    // Shown and left out must add up to the 52 entries of the uncapped outline, whichever cap
    // stopped it.
    EXPECT_EQ(cut->left_out, entries - c.shown) << c.caps.max_lines << "/" << c.caps.max_bytes;
    EXPECT_LE(cut->text.size(), c.caps.max_bytes);
    // Nothing written because of a cap is not "nothing to read".
    if (c.shown == 0) {
      EXPECT_EQ(cut->text, "");
    }
  }
  // A cap right after a line whose next entry is deeper keeps the colon.
  auto two = snapshot_of_tree(tree, std::nullopt, {2, 48000});
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->text.ends_with(":\n")) << two->text;
  // Seven characters are the length of "- list ", read from just after the first line break.
  EXPECT_EQ(two->text.substr(two->text.find('\n') + 1, 7), "- list ") << two->text;
}

TEST(Outline, HandMadeTreesCoverEachRule) {
  using Nodes = std::vector<nlohmann::json>;
  struct Case {
    const char* what;
    Nodes body;
    std::string expected;
  };
  // A run of 450 characters still takes in the next text, but the run of about 900 that results
  // does not take a third. So the y text joins the run of e3, where the cut at 200 hides it, and
  // "next" opens its own run as e5.
  const std::string long_text(450, 'x');
  // Each row is one rule, and the label is printed when it fails. Some are easy to miss. Options
  // below a combobox go into its line, even through a group, and get no lines of their own; an
  // option outside one is an ordinary line without a selected mark. Flags come out in a fixed
  // order, whatever the order of the properties. The string "true" counts like the JSON value, and
  // any reported kind of invalid, such as spelling, gives the same flag.
  const Case cases[] = {
      {"nothing to read", {node(2, "generic", "", {3}), node(3, "generic")}, "(the page shows nothing to read)\n"},
      {"three texts join with the first ref",
       {node(2, "paragraph", "", {3, 4, 5}), node(3, "StaticText", "One"), node(4, "StaticText", "two"),
        node(5, "StaticText", "three")},
       "- text: One two three [ref=e3]\n"},
      {"a line keeps text runs apart",
       {node(3, "StaticText", "a"), node(4, "button", "B"), node(5, "StaticText", "c")},
       "- text: a [ref=e3]\n- button \"B\" [ref=e4]\n- text: c [ref=e5]\n"},
      {"an ignored text still shows; an ignored named node is flattened",
       {node(2, "button", "Hid", {3}, {{"ignored", true}}), node(3, "StaticText", "inside", {}, {{"ignored", true}})},
       "- text: inside [ref=e3]\n"},
      {"an unnamed button shows its text and no child lines",
       {node(2, "button", "", {3}), node(3, "StaticText", "Press")}, "- button \"Press\" [ref=e2]\n"},
      {"a list with items ends with a colon",
       {node(40, "list", "", {41, 42}), node(41, "listitem", "A"), node(42, "listitem", "B")},
       "- list [ref=e40]:\n  - listitem \"A\" [ref=e41]\n  - listitem \"B\" [ref=e42]\n"},
      {"a value equal to the name is not repeated",
       {node(2, "textbox", "Same", {}, {{"value", {{"type", "string"}, {"value", "Same"}}}})},
       "- textbox \"Same\" [ref=e2]\n"},
      {"a number value shows nothing",
       {node(2, "slider", "Vol", {}, {{"value", {{"type", "number"}, {"value", 5}}}})}, "- slider \"Vol\" [ref=e2]\n"},
      {"checked as JSON false, pressed mixed",
       {node(2, "checkbox", "C", {}, props({{"checked", false}})), node(3, "button", "P", {}, props({{"pressed", "mixed"}}))},
       "- checkbox \"C\" [ref=e2] [unchecked]\n- button \"P\" [ref=e3]\n"},
      {"collapsed not on a combobox, selected not on an option",
       {node(5, "button", "Menu", {}, props({{"expanded", false}})),
        node(6, "combobox", "Pick", {7}, props({{"expanded", false}})),
        node(7, "option", "One", {}, props({{"selected", true}})), node(8, "option", "Two", {}, props({{"selected", true}}))},
       "- button \"Menu\" [ref=e5] [collapsed]\n- combobox \"Pick\" [ref=e6] options: \"One\" (selected)\n"
       "- option \"Two\" [ref=e8]\n"},
      {"links: other host whole, own host from the slash, the bare origin whole",
       {node(2, "link", "Out", {}, props({{"url", "https://else.test/x"}})),
        node(3, "link", "In", {}, props({{"url", "https://site.test/docs?a=1"}})),
        node(4, "link", "Home", {}, props({{"url", "https://site.test"}}))},
       "- link \"Out\" [ref=e2] -> https://else.test/x\n- link \"In\" [ref=e3] -> /docs?a=1\n"
       "- link \"Home\" [ref=e4] -> https://site.test\n"},
      {"quotes and backslashes are escaped, line breaks dropped",
       {node(3, "button", "Say \"hi\" \\ now\nplease")}, "- button \"Say \\\"hi\\\" \\\\ now please\" [ref=e3]\n"},
      {"options inside a group are listed",
       {node(6, "combobox", "Size", {7}), node(7, "group", "", {8, 9}), node(8, "option", "S"), node(9, "option", "M")},
       "- combobox \"Size\" [ref=e6] options: \"S\", \"M\"\n"},
      {"an iframe's children never show",
       {node(70, "Iframe", "Ads", {71}), node(71, "button", "Inner")}, "- iframe \"Ads\" [ref=e70] (its page is not read)\n"},
      {"heading levels and flags in their order",
       {node(2, "heading", "H", {}, props({{"level", 2}})),
        node(3, "textbox", "T", {}, props({{"focused", true}, {"readonly", "true"}, {"disabled", true}, {"invalid", "spelling"}}))},
       "- heading \"H\" [ref=e2] [level=2]\n- textbox \"T\" [ref=e3] [disabled] [readonly] [focused] [invalid]\n"},
      {"skipped roles give nothing",
       {node(2, "LineBreak", "br"), node(3, "ListMarker", "1."), node(4, "InlineTextBox", "box")},
       "(the page shows nothing to read)\n"},
      {"a long run starts a new run; each shows 200 characters",
       {node(3, "StaticText", long_text), node(4, "StaticText", std::string(450, 'y')), node(5, "StaticText", "next")},
       "- text: " + std::string(200, 'x') + "\u2026 [ref=e3]\n- text: next [ref=e5]\n"},
  };
  // An EXPECT in the loop lets the remaining rows run after one fails.
  for (const auto& c : cases) EXPECT_EQ(outline_of(page(c.body)), c.expected) << c.what;
}

TEST(Outline, DepthAndIndentHaveLimits) {
  // A chain of listed nodes 450 deep: the walk stops at 400 levels and indents at most 40.
  nlohmann::json nodes = nlohmann::json::array();
  const int depth = 450;
  // Node i holds node i+1, and the last of these holds the button added after the loop, so the
  // tree is a single chain.
  for (int i = 1; i <= depth; ++i) {
    nodes.push_back(node(i, i == 1 ? "RootWebArea" : "group", "", {i + 1}));
  }
  nodes.push_back(node(depth + 1, "button", "Deep"));
  // Groups without names flatten, so the button sits 450 levels down: too deep.
  EXPECT_EQ(outline_of(nodes), "(the page shows nothing to read)\n");
  nodes = nlohmann::json::array();
  // Here the button is node 400, which is 399 steps below the root and still inside the limit.
  // Together with the chain above, this keeps a deep page readable and an extreme one bounded.
  for (int i = 1; i < 400; ++i) nodes.push_back(node(i, i == 1 ? "RootWebArea" : "generic", "", {i + 1}));
  nodes.push_back(node(400, "button", "At399"));
  EXPECT_EQ(outline_of(nodes), "- button \"At399\" [ref=e400]\n");

  nodes = nlohmann::json::array();
  // Unlike unnamed groups, unnamed lists get their own lines, so each one adds to the indent. The
  // root has no line, node 2 is at indent 0, and the leaf would be at level 59 with 118 spaces.
  // The limit of 40 levels, at two spaces each, leaves 80.
  for (int i = 1; i <= 60; ++i) nodes.push_back(node(i, i == 1 ? "RootWebArea" : "list", "", {i + 1}));
  nodes.push_back(node(61, "listitem", "Leaf"));
  const auto text = outline_of(nodes);
  // The search starts before the final line break, since starting at it would find that one and
  // give an empty last line.
  const auto last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_EQ(last, std::string(80, ' ') + "- listitem \"Leaf\" [ref=e61]\n");
}

TEST(Outline, CleanTextAndOrigins) {
  // Tabs, line breaks and the no-break space all count as blanks: a run of them becomes one space,
  // and those at the ends go.
  EXPECT_EQ(outline_clean_text("  a\t\nb\u00a0 c  "), "a b c");
  // The ellipsis comes on top of the 200 characters that are kept, and a text of exactly 200 stays
  // whole without one.
  EXPECT_EQ(outline_clean_text(std::string(250, 'y')), std::string(200, 'y') + "\u2026");
  EXPECT_EQ(outline_clean_text(std::string(200, 'y')), std::string(200, 'y'));
  EXPECT_EQ(url_origin("https://a.test/b/c"), "https://a.test");
  EXPECT_EQ(url_origin("https://a.test"), "https://a.test");
  // An address without a host part has no origin, which differs from an empty one.
  EXPECT_EQ(url_origin("mailto:x@y"), std::nullopt);
  // Three outcomes must stay apart: a property listed without a value gives JSON null, one with a
  // value gives that inner value, and one that is not listed gives no result.
  const nlohmann::json n = {{"properties", {{{"name", "a"}}, {{"name", "b"}, {"value", {{"value", 3}}}}}}};
  EXPECT_EQ(ax_property(n, "a"), nlohmann::json());
  EXPECT_EQ(ax_property(n, "b"), 3);
  EXPECT_EQ(ax_property(n, "c"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::browser_tools
