// Reaching an element with real pointer input: where a click on it lands (refused when something
// else covers that point), the highlight the user sees meanwhile, and the mouse events.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "browser_tools/page_calls.hpp"
#include "browser_tools/page_snapshot.hpp"

namespace zuvo::browser_tools {

struct ClickPoint {
  double x = 0;
  double y = 0;
};
struct NoBox {};
using ClickOutcome = std::variant<ClickPoint, NoBox, std::string>;

using Quad = std::array<double, 8>;

ClickOutcome page_click(const AgentBrowserCall& call, const std::string& pane, const ElementDescription& target);
void page_highlight(const AgentBrowserCall& call, const std::string& pane, std::int64_t node);
void page_hide_highlight(const AgentBrowserCall& call, const std::string& pane);
// Move, then press and release when `click`; the first failure's text.
std::optional<std::string> page_mouse(const AgentBrowserCall& call, const std::string& pane, double x, double y,
                                      bool click);

nlohmann::json mouse_event_params(double x, double y, std::string_view type, std::string_view button, int buttons);
std::optional<Quad> quad_from_json(const nlohmann::json& item);
double quad_area(const Quad& quad);
nlohmann::json highlight_color(double alpha);

// The largest quad of a "DOM.getContentQuads" answer (the later of equal ones); none when no quad
// covers one square pixel.
std::optional<Quad> largest_quad(const nlohmann::json& answer);
// The centre of the quad's part inside the layout viewport of a "Page.getLayoutMetrics" answer;
// none when less than a pixel of it shows.
std::optional<ClickPoint> visible_centre(const Quad& quad, const nlohmann::json& metrics);

}  // namespace zuvo::browser_tools
