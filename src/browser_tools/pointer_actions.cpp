/*
 * Turns an element into a point for the mouse and sends mouse events through the pane's devtools
 * calls. page_click scrolls the element into view, cuts its largest quad to the viewport and
 * checks what lies at the centre, but sends no mouse event; page_mouse does that for a point
 * handed to it. The geometry helpers keep no state between calls and read JSON leniently: an
 * answer of the wrong shape gives none or a fallback value.
 */
#include "browser_tools/pointer_actions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "browser_tools/element_calls.hpp"
#include "browser_tools/outline_text.hpp"

namespace zuvo::browser_tools {
namespace {

// Runs in the page with `this` as the target and `h` as the node found at the point. It accepts
// the target itself, its descendants and ancestors, and a label that controls or contains it,
// since a click on such a label reaches the field. `closest` exists on elements only, so a text
// node starts from its parent.
constexpr std::string_view kHitTestFunction =
    "function (h) {\n"
    "        if (this === h || this.contains(h) || h.contains(this)) return true;\n"
    "        const el = h.nodeType === 1 ? h : h.parentElement;\n"
    "        const label = el && el.closest('label');\n"
    "        return !!(label && (label.control === this || label.contains(this)));\n"
    "    }";

// A missing key, a value that is not a number and a number that is not finite give the fallback
// alike.
double number_or(const nlohmann::json& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  const double value = it->get<double>();
  return std::isfinite(value) ? value : fallback;
}

// Returns a reference into `metrics` or to a static null, so `metrics` must outlive the result.
// number_or answers that null with its fallback.
const nlohmann::json& layout_viewport(const nlohmann::json& metrics) {
  static const nlohmann::json kNone;
  if (!metrics.is_object()) return kNone;
  auto it = metrics.find("cssLayoutViewport");
  return it == metrics.end() ? kNone : *it;
}

}  // namespace

nlohmann::json mouse_event_params(double x, double y, std::string_view type, std::string_view button, int buttons) {
  // JSON has no NaN or infinity, so such a coordinate is sent as null.
  auto coordinate = [](double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(); };
  return {{"type", type},
          {"x", coordinate(x)},
          {"y", coordinate(y)},
          {"button", button},
          {"buttons", buttons},
          {"clickCount", type == "mouseMoved" ? 0 : 1},
          {"pointerType", "mouse"}};
}

// Entries that are not numbers are skipped, not refused: eight numbers with a null among them
// still make a quad, while seven or nine numbers give none.
std::optional<Quad> quad_from_json(const nlohmann::json& item) {
  if (!item.is_array()) return std::nullopt;
  Quad quad{};
  std::size_t count = 0;
  for (const auto& value : item) {
    if (!value.is_number()) continue;
    if (count == quad.size()) return std::nullopt;
    quad[count++] = value.get<double>();
  }
  if (count != quad.size()) return std::nullopt;
  return quad;
}

// Shoelace formula over the corners in order; fabs makes the winding direction irrelevant. Corners
// (10,20), (110,20), (110,60), (10,60) give -2000 + 4400 + 6000 - 400 = 8000, so the area is 4000.
double quad_area(const Quad& quad) {
  double sum = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t next = (i + 1) % 4;
    sum += quad[2 * i] * quad[2 * next + 1] - quad[2 * next] * quad[2 * i + 1];
  }
  return std::fabs(sum / 2);
}

nlohmann::json highlight_color(double alpha) { return {{"r", 47}, {"g", 128}, {"b", 237}, {"a", alpha}}; }

std::optional<Quad> largest_quad(const nlohmann::json& answer) {
  if (!answer.is_object() || !answer.contains("quads") || !answer["quads"].is_array()) return std::nullopt;
  std::optional<Quad> chosen;
  double chosen_area = 0;
  for (const auto& item : answer["quads"]) {
    auto quad = quad_from_json(item);
    if (!quad) continue;
    // Huge coordinates can overflow to a NaN area. Once that is chosen no ordinary area replaces
    // it, and the test after the loop then gives none.
    const double area = quad_area(*quad);
    // Total order of floats; a later quad of equal area wins.
    if (!chosen || std::isnan(area) || (!std::isnan(chosen_area) && area >= chosen_area)) {
      chosen = quad;
      chosen_area = area;
    }
  }
  // Written as a negation because a comparison with NaN is false: a NaN area is turned away
  // together with those below 1.
  if (!chosen || !(chosen_area >= 1)) return std::nullopt;
  return chosen;
}

// Works on the quad's bounding box, so a rotated quad is treated as the upright rectangle around
// it. A box from (10,20) to (110,60) in a viewport 800 wide and 50 high is cut to a bottom of 50,
// and its centre is (60,35).
std::optional<ClickPoint> visible_centre(const Quad& quad, const nlohmann::json& metrics) {
  const auto& viewport = layout_viewport(metrics);
  // Without a usable viewport size the limit is the largest double, so the box is cut only at
  // zero.
  const double width = number_or(viewport, "clientWidth", std::numeric_limits<double>::max());
  const double height = number_or(viewport, "clientHeight", std::numeric_limits<double>::max());
  double min_x = quad[0], max_x = quad[0], min_y = quad[1], max_y = quad[1];
  for (std::size_t i = 1; i < 4; ++i) {
    min_x = std::min(min_x, quad[2 * i]);
    max_x = std::max(max_x, quad[2 * i]);
    min_y = std::min(min_y, quad[2 * i + 1]);
    max_y = std::max(max_y, quad[2 * i + 1]);
  }
  const double left = std::max(min_x, 0.0), top = std::max(min_y, 0.0);
  const double right = std::min(max_x, width), bottom = std::min(max_y, height);
  if (!(right - left >= 1) || !(bottom - top >= 1)) return std::nullopt;
  return ClickPoint{(left + right) / 2, (top + bottom) / 2};
}

ClickOutcome page_click(const AgentBrowserCall& call, const std::string& pane, const ElementDescription& target) {
  // A node the page removed still has an id but is nothing to point at.
  if (auto resolved = page_resolve_node(call, pane, target.node); !resolved) return resolved.error();
  (void)page_devtools(call, pane, "DOM.scrollIntoViewIfNeeded", {{"backendNodeId", target.node}});
  // Must follow the scroll, which moves the quads. The scroll's own failure is ignored: whether
  // the element can be reached is decided from the quads and the viewport.
  auto quads = page_devtools(call, pane, "DOM.getContentQuads", {{"backendNodeId", target.node}});
  auto quad = quads ? largest_quad(*quads) : std::nullopt;
  // A failed call and an element with no quad of at least one square pixel both end as NoBox,
  // which the caller can tell from an error text.
  if (!quad) return NoBox{};
  auto metrics = page_devtools(call, pane, "Page.getLayoutMetrics", nlohmann::json::object());
  if (!metrics) return metrics.error();
  auto point = visible_centre(*quad, *metrics);
  if (!point) return target.label + " could not be brought into view.";
  const auto& viewport = layout_viewport(*metrics);
  // The point is relative to the viewport but the lookup takes page coordinates, so the scroll
  // offset is added: x 60.5 with pageX 200 asks for 260. The point returned for the mouse stays
  // without the offset.
  const double page_x = number_or(viewport, "pageX", 0), page_y = number_or(viewport, "pageY", 0);
  auto hit = page_devtools(call, pane, "DOM.getNodeForLocation",
                           {{"x", static_cast<std::int64_t>(std::floor(point->x + page_x))},
                            {"y", static_cast<std::int64_t>(std::floor(point->y + page_y))},
                            {"includeUserAgentShadowDOM", true},
                            {"ignorePointerEventsNone", false}});
  // A lookup that fails or names no node does not stop the click; the point stands.
  if (!hit || !hit->is_object() || !hit->contains("backendNodeId")) return *point;
  auto at = json_int64((*hit)["backendNodeId"]);
  if (!at || *at == target.node) return *point;
  // The page function is given an object, not a node id, so the node found is resolved to an
  // objectId first.
  auto covering = page_resolve_node(call, pane, *at);
  if (!covering) return covering.error();
  auto inside = page_call_function(call, pane, target.node, kHitTestFunction,
                                   nlohmann::json::array({nlohmann::json{{"objectId", *covering}}}));
  if (!inside) return inside.error();
  // Only a JSON true passes; null or another value counts as covered.
  if (*inside == true) return *point;
  auto described = page_devtools(call, pane, "DOM.describeNode", {{"backendNodeId", *at}});
  const auto name = described ? described_node_name(*described).value_or("") : std::string();
  return target.label + " is covered by " + page_element_label(call, pane, *at, name) +
         " where it shows: close or move what covers it first (a dialog, a banner, a menu).";
}

void page_highlight(const AgentBrowserCall& call, const std::string& pane, std::int64_t node) {
  (void)page_devtools(call, pane, "Overlay.highlightNode",
                      {{"backendNodeId", node},
                       {"highlightConfig",
                        {{"showInfo", false},
                         {"contentColor", highlight_color(0.22)},
                         {"paddingColor", highlight_color(0.12)},
                         {"borderColor", highlight_color(0.9)}}}});
}

void page_hide_highlight(const AgentBrowserCall& call, const std::string& pane) {
  (void)page_devtools(call, pane, "Overlay.hideHighlight", nlohmann::json::object());
}

// The move comes first so that the page sees the pointer arrive before the press. `buttons` tells
// what is held after each event: 1 at the press, 0 once released. A failed press returns at once
// and no release follows.
std::optional<std::string> page_mouse(const AgentBrowserCall& call, const std::string& pane, double x, double y,
                                      bool click) {
  auto send = [&](std::string_view type, std::string_view button, int buttons) -> std::optional<std::string> {
    auto answer = page_devtools(call, pane, "Input.dispatchMouseEvent", mouse_event_params(x, y, type, button, buttons));
    if (!answer) return answer.error();
    return std::nullopt;
  };
  if (auto failed = send("mouseMoved", "none", 0)) return failed;
  if (!click) return std::nullopt;
  if (auto failed = send("mousePressed", "left", 1)) return failed;
  return send("mouseReleased", "left", 0);
}

}  // namespace zuvo::browser_tools
