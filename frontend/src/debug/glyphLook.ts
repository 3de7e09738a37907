import type { SourceBreakpoint } from "./breakpoints";
import type { BreakpointStatus } from "./debugStore";

// How a breakpoint is drawn in the editor's glyph margin, and what hovering it says.

export interface GlyphLook {
  className: string;
  hover: string;
}

export function glyphLook(bp: SourceBreakpoint, allDisabled: boolean, status: BreakpointStatus | undefined, debugging: boolean): GlyphLook {
  const kind = bp.logMessage ? " zv-log" : bp.condition || bp.hitCondition ? " zv-conditional" : "";
  if (allDisabled) return { className: `zv-bp-glyph zv-disabled${kind}`, hover: "Breakpoints are deactivated" };
  if (!bp.enabled) return { className: `zv-bp-glyph zv-disabled${kind}`, hover: "Disabled breakpoint" };
  let hover = bp.logMessage ? `Logpoint: ${bp.logMessage}` : bp.condition ? `Condition: ${bp.condition}` : bp.hitCondition ? `Hit count: ${bp.hitCondition}` : "Breakpoint";
  const unverified = debugging && status !== undefined && !status.verified;
  if (unverified) hover += " (not verified by the debug adapter)";
  if (debugging && status?.message) hover += `\n\n${status.message}`;
  return { className: `zv-bp-glyph${kind}${unverified ? " zv-unverified" : ""}`, hover };
}
