import { setRule, useMcp } from "./mcpStore";
import type { Decision } from "../ipc/mcpTypes";

// A select for the rule with exactly this pattern; "No rule" deletes it.

export function RuleChooser({ pattern, label }: { pattern: string; label: string }) {
  const current = useMcp((s) => s.rules.find((r) => r.pattern === pattern)?.decision ?? "");
  return (
    <select
      className="zv-input zv-mcp-rule-select"
      aria-label={label}
      value={current}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => void setRule(pattern, e.target.value === "" ? null : (e.target.value as Decision))}
    >
      <option value="">No rule</option>
      <option value="allow">Allow</option>
      <option value="ask">Ask</option>
      <option value="deny">Deny</option>
    </select>
  );
}
