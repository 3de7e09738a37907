/*
 * Builds the tooltip sentence from the running counts, leaving out a kind whose count is zero.
 */
#include "background/tray_text.hpp"

namespace zuvo::background {

namespace {

// Adds the plural "s" for every count but 1: "1 agent", "2 agents".
std::string item(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

std::string tray_tooltip(const RunningCounts& counts) {
  if (counts.agents > 0 && counts.terminals > 0) {
    return "ZUVOFORGE: " + item(counts.agents, "agent") + " and " + item(counts.terminals, "terminal") + " running";
  }
  // From here on at most one of the two counts is above zero.
  if (counts.agents > 0) return "ZUVOFORGE: " + item(counts.agents, "agent") + " running";
  if (counts.terminals > 0) return "ZUVOFORGE: " + item(counts.terminals, "terminal") + " running";
  return "ZUVOFORGE: nothing running";
}

}  // namespace zuvo::background
