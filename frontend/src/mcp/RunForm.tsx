import { useMemo, useState } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { refresh } from "./mcpStore";
import type { CallOutcome, McpTool } from "../ipc/mcpTypes";
import { OUTCOME_LABELS } from "./mcpText";
import { ResultView } from "./ResultView";
import { convertArguments, initialValues, runFields, type RunField } from "./runForm";

// The form that runs one tool as the user: running it yourself counts as your approval.

function FieldControl({ field, value, set }: { field: RunField; value: string; set: (v: string) => void }) {
  const id = `zv-mcp-field-${field.name}`;
  if (field.kind === "boolean" || field.kind === "enum") {
    const options = field.kind === "boolean" ? ["true", "false"] : field.options;
    return (
      <select id={id} className="zv-input" value={value} onChange={(e) => set(e.target.value)}>
        {!field.required && <option value="">(not set)</option>}
        {field.required && value === "" && <option value="">Choose…</option>}
        {options.map((o) => (
          <option key={o} value={o}>{o}</option>
        ))}
      </select>
    );
  }
  if (field.multiline) {
    return <textarea id={id} className="zv-input zv-mcp-mono" rows={4} value={value} onChange={(e) => set(e.target.value)} />;
  }
  const numeric = field.kind === "number" || field.kind === "integer";
  return <input id={id} className="zv-input" inputMode={numeric ? "decimal" : undefined} value={value} onChange={(e) => set(e.target.value)} />;
}

export function OutcomeView({ outcome }: { outcome: CallOutcome }) {
  const bad = outcome.outcome !== "allowed" && outcome.outcome !== "approved";
  return (
    <div className="zv-mcp-outcome" data-outcome={outcome.outcome}>
      <div className="zv-mcp-outcome-head">
        <span className={bad ? "zv-mcp-danger" : undefined}>{OUTCOME_LABELS[outcome.outcome]}</span>
        {outcome.verdict?.rule && <span className="zv-mcp-faint">rule {outcome.verdict.rule}</span>}
        {outcome.result && outcome.durationMs !== null && <span className="zv-mcp-faint">{outcome.durationMs} ms</span>}
      </div>
      {outcome.result?.isError && <div className="zv-mcp-danger">The tool reported an error</div>}
      {outcome.error && <div className="zv-mcp-danger zv-selectable">{outcome.error}</div>}
      {outcome.result && <ResultView result={outcome.result} />}
    </div>
  );
}

export function RunForm({ tool }: { tool: McpTool }) {
  const fields = useMemo(() => runFields(tool.inputSchema), [tool.inputSchema]);
  const [values, setValues] = useState(() => initialValues(fields));
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<CallOutcome | null>(null);

  const run = async () => {
    const converted = convertArguments(fields, values);
    if (!converted.ok) {
      setError(converted.error);
      return;
    }
    setError(null);
    setRunning(true);
    try {
      const answer = (await api.tools.mcpCall({ server: tool.server, tool: tool.name, arguments: converted.arguments, actor: { kind: "user" } })) as CallOutcome;
      setOutcome(answer);
    } catch (e) {
      setOutcome({ fullName: tool.fullName, verdict: null, outcome: "failed", result: null, error: errorMessage(e), durationMs: null });
    } finally {
      setRunning(false);
    }
    await refresh();
  };

  return (
    <div className="zv-mcp-run" onClick={(e) => e.stopPropagation()}>
      {tool.verdict.decision === "deny" && <div className="zv-mcp-danger">A rule denies this tool: running it is refused.</div>}
      {fields.length === 0 && <div className="zv-mcp-faint">This tool takes no arguments.</div>}
      {fields.map((field) => (
        <div key={field.name} className="zv-mcp-field">
          <label htmlFor={`zv-mcp-field-${field.name}`}>
            <span className="zv-mcp-mono">{field.name}</span>
            {field.required && <span className="zv-mcp-danger"> required</span>}
            <span className="zv-mcp-faint"> {field.kind === "json" ? "JSON" : field.kind}</span>
          </label>
          {field.description && <div className="zv-mcp-faint">{field.description}</div>}
          <FieldControl field={field} value={values[field.name] ?? ""} set={(v) => setValues((all) => ({ ...all, [field.name]: v }))} />
        </div>
      ))}
      {error && <div className="zv-mcp-danger">{error}</div>}
      <div>
        <button type="button" className="zv-btn zv-btn-primary" disabled={running} onClick={() => void run()}>
          {running ? "Running…" : "Run Tool"}
        </button>
      </div>
      {outcome && <OutcomeView outcome={outcome} />}
    </div>
  );
}
