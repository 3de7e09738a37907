import { CirclePlay, FileCog, ListX, Plus, ToggleLeft, X } from "lucide-react";
import { useEffect, useState } from "react";
import { baseName, relativePath } from "../base/pathKeys";
import { commands } from "../commands/registry";
import { openFile } from "../documents/openFile";
import { onDocSaved } from "../documents/registry";
import { FoldSection } from "../ui/FoldSection";
import { useWorkspace } from "../workspace/workspaceStore";
import { removeBreakpoint, setExceptionFilter, setFunctionEnabled, setSelectedConfiguration, setWatch, updateBreakpoint } from "./breakpointStore";
import { debugStore, updateSession, useDebug, type SessionView } from "./debugStore";
import { launchJsonPath, type LaunchFile } from "./launchJson";
import { currentAdapters, debugService, readLaunch } from "./liveDebug";
import { exceptionFilters } from "./session";
import "./debug.css";

// The Run and Debug side view: starting, then variables, watch expressions, the call stack and the
// breakpoints.

const run = (id: string) => () => void commands.runById(id);

export function RunAndDebugActions() {
  return (
    <button type="button" className="zv-icon-btn" title="Open 'launch.json'" aria-label="Open 'launch.json'" onClick={run("workbench.action.debug.configure")}>
      <FileCog size={14} />
    </button>
  );
}

function useLaunch(root: string | null): LaunchFile | null {
  const [launch, setLaunch] = useState<LaunchFile | null>(null);
  useEffect(() => {
    if (!root) return setLaunch(null);
    let live = true;
    const load = () => void readLaunch(root).then((l) => live && setLaunch(l));
    load();
    const path = launchJsonPath(root);
    const off = onDocSaved((doc) => doc.path === path && load());
    return () => {
      live = false;
      off();
    };
  }, [root]);
  return launch;
}

function StartBar({ launch }: { launch: LaunchFile }) {
  const selected = useDebug((s) => s.breakpoints.selected);
  const names = [...launch.configurations.map((c) => c.name), ...launch.compounds.map((c) => c.name)];
  const current = selected && names.includes(selected) ? selected : names[0];
  return (
    <div className="zv-debug-start">
      <button type="button" className="zv-icon-btn" title="Start Debugging" aria-label="Start Debugging" onClick={() => void debugService.startDebugging({ config: current })}>
        <CirclePlay size={16} />
      </button>
      <select className="zv-input" aria-label="Launch configuration" value={current}
        onChange={(e) => (e.target.value === "\u0000add" ? run("debug.addConfiguration")() : setSelectedConfiguration(e.target.value))}>
        {names.map((n) => <option key={n} value={n}>{n}</option>)}
        <option value={"\u0000add"}>Add Configuration…</option>
      </select>
    </div>
  );
}

function Welcome({ root }: { root: string | null }) {
  const none = currentAdapters().debuggers().length === 0;
  return (
    <div className="zv-debug-welcome">
      <button type="button" className="zv-btn zv-btn-primary" disabled={!root} onClick={run("workbench.action.debug.start")}>Run and Debug</button>
      {none ? (
        <span>
          No debugger is installed. Debuggers come with language extensions (Python, PowerShell, …):{" "}
          <a href="#" onClick={(e) => (e.preventDefault(), run("workbench.view.extensions")())}>show the Extensions view</a>
        </span>
      ) : (
        <span>
          To customize Run and Debug,{" "}
          <a href="#" onClick={(e) => (e.preventDefault(), run("workbench.action.debug.configure")())}>create a launch.json file</a>
        </span>
      )}
    </div>
  );
}

interface VariableRow {
  name: string;
  value: string;
  type?: string;
  ref: number;
}

function Variables({ session }: { session: SessionView | null }) {
  const stopVersion = useDebug((s) => s.stopVersion);
  const [scopes, setScopes] = useState<{ name: string; rows: VariableRow[] }[]>([]);
  useEffect(() => {
    setScopes([]);
    const live = session ? debugService.session(session.id) : null;
    if (!live || session?.state !== "stopped" || session.frameId === null) return;
    let current = true;
    void (async () => {
      const answer = await live.client.request("scopes", { frameId: session.frameId }).catch(() => ({ scopes: [] }));
      const list = Array.isArray(answer.scopes) ? (answer.scopes as { name: string; variablesReference: number; expensive?: boolean }[]) : [];
      const out: { name: string; rows: VariableRow[] }[] = [];
      for (const scope of list) {
        const vars = scope.expensive ? { variables: [] } : await live.client.request("variables", { variablesReference: scope.variablesReference }).catch(() => ({ variables: [] }));
        const rows = (Array.isArray(vars.variables) ? vars.variables : []) as { name: string; value: string; type?: string; variablesReference: number }[];
        out.push({ name: scope.name, rows: rows.map((v) => ({ name: v.name, value: v.value, type: v.type, ref: v.variablesReference })) });
      }
      if (current) setScopes(out);
    })();
    return () => void (current = false);
  }, [session?.id, session?.state, session?.frameId, stopVersion]);
  if (!session) return <div className="zv-empty-note">Not debugging.</div>;
  if (session.state !== "stopped") return <div className="zv-empty-note">Not paused.</div>;
  return (
    <>
      {scopes.map((scope) => (
        <div key={scope.name}>
          <div className="zv-debug-row"><strong>{scope.name}</strong></div>
          {scope.rows.map((v) => (
            <div key={v.name} className="zv-debug-row" style={{ paddingLeft: 22 }} title={`${v.name}: ${v.value}${v.type ? ` (${v.type})` : ""}`}>
              <span>{v.name}</span><span className="zv-debug-dim">: {v.value}</span>
            </div>
          ))}
        </div>
      ))}
    </>
  );
}

function Watch() {
  const watch = useDebug((s) => s.breakpoints.watch);
  const stopVersion = useDebug((s) => s.stopVersion);
  const activeId = useDebug((s) => s.activeId);
  const [values, setValues] = useState<Record<string, { ok: boolean; text: string }>>({});
  const [adding, setAdding] = useState(false);
  useEffect(() => {
    let live = true;
    void Promise.all(watch.map(async (w) => [w, await debugService.evaluate(w, "watch")] as const)).then((pairs) => live && setValues(Object.fromEntries(pairs)));
    return () => void (live = false);
  }, [watch, stopVersion, activeId]);
  return (
    <>
      {watch.length === 0 && !adding && <div className="zv-empty-note">No expressions.</div>}
      {watch.map((w, i) => (
        <div key={`${w}-${i}`} className="zv-debug-row">
          <span>{w}</span>
          <span className="zv-debug-dim" style={values[w]?.ok === false ? { opacity: 0.6 } : undefined}>: {values[w]?.text ?? ""}</span>
          <button type="button" className="zv-icon-btn zv-debug-badge" title="Remove Expression" aria-label="Remove Expression" onClick={() => setWatch(watch.filter((_, j) => j !== i))}>
            <X size={12} />
          </button>
        </div>
      ))}
      {adding ? (
        <input className="zv-input" autoFocus placeholder="Expression to watch" aria-label="Expression to watch" onBlur={() => setAdding(false)}
          onKeyDown={(e) => {
            if (e.key === "Escape") setAdding(false);
            if (e.key === "Enter" && e.currentTarget.value.trim()) {
              setWatch([...watch, e.currentTarget.value.trim()]);
              setAdding(false);
            }
          }} />
      ) : (
        <button type="button" className="zv-btn" style={{ margin: "2px 10px" }} onClick={() => setAdding(true)}>Add Expression</button>
      )}
    </>
  );
}

function CallStack() {
  const sessions = useDebug((s) => s.sessions);
  const many = sessions.length > 1;
  return (
    <>
      {sessions.map((s) => (
        <div key={s.id}>
          {(many || s.parentId) && <div className="zv-debug-row"><strong>{s.name}</strong><span className="zv-debug-dim">{s.state}</span></div>}
          {s.threads.length === 0 && <div className="zv-empty-note">{s.state === "initializing" ? "Starting…" : "Running."}</div>}
          {s.threads.map((t) => (
            <div key={t.id}>
              <div className="zv-debug-row" onClick={() => t.stopped && t.frames === null && void loadFrames(s.id, t.id)}>
                <span>{t.name}</span>
                <span className="zv-debug-badge">{t.stopped ? `Paused on ${t.reason ?? "pause"}` : "Running"}</span>
              </div>
              {(t.frames ?? []).map((f) => (
                <div key={f.id} className={`zv-debug-row${f.subtle || !f.path ? " zv-debug-subtle" : ""}`} style={{ paddingLeft: 22, fontWeight: s.frameId === f.id ? 600 : undefined }}
                  onClick={() => {
                    updateSession(s.id, { threadId: t.id, frameId: f.id });
                    debugStore.update({ activeId: s.id });
                    if (f.path) openFile(f.path, { reveal: { line: Math.max(1, f.line), column: Math.max(1, f.column) } });
                  }}>
                  <span>{f.name}</span>
                  <span className="zv-debug-badge">{f.sourceName ?? (f.path ? baseName(f.path) : "")}{f.line > 0 ? `:${f.line}` : ""}</span>
                </div>
              ))}
            </div>
          ))}
        </div>
      ))}
    </>
  );
}

async function loadFrames(sessionId: string, threadId: number): Promise<void> {
  const frames = (await debugService.session(sessionId)?.loadFrames(threadId)) ?? [];
  updateSession(sessionId, (s) => ({ threads: s.threads.map((t) => (t.id === threadId ? { ...t, frames } : t)) }));
}

function Breakpoints({ root }: { root: string | null }) {
  const { source, functions } = useDebug((s) => s.breakpoints);
  const allDisabled = useDebug((s) => s.allDisabled);
  const status = useDebug((s) => (s.activeId ? s.status[s.activeId] : undefined));
  const debugging = useDebug((s) => s.sessions.length > 0);
  const session = useDebug((s) => s.sessions.find((x) => x.id === s.activeId) ?? null);
  const chosen = useDebug((s) => (session ? s.breakpoints.exceptions[session.type] : undefined));
  const filters = session ? exceptionFilters(session.capabilities) : [];
  const filterRows = filters.map((f) => (
    <label key={f.filter} className="zv-debug-row">
      <input type="checkbox" checked={chosen?.[f.filter] ?? f.default === true} onChange={(e) => setExceptionFilter(session!.type, f.filter, e.target.checked)} />
      <span>{f.label}</span>
    </label>
  ));
  if (source.length === 0 && functions.length === 0 && filters.length === 0) return <div className="zv-empty-note">No breakpoints. Click left of a line number to add one (F9).</div>;
  return (
    <div className={allDisabled ? "zv-debug-deactivated" : undefined}>
      {filterRows}
      {source.map((b) => {
        const st = status?.[b.id];
        const dot = !b.enabled || allDisabled ? "zv-disabled" : debugging && st && !st.verified ? "zv-unverified" : "";
        const folder = root ? relativePath(b.path.slice(0, b.path.lastIndexOf("/")) || "/", root) : null;
        return (
          <div key={b.id} className="zv-debug-row" data-breakpoint={b.id} onClick={() => openFile(b.path, { reveal: { line: b.line, column: 1 } })}>
            <input type="checkbox" checked={b.enabled} aria-label="Enabled" onClick={(e) => e.stopPropagation()} onChange={(e) => updateBreakpoint(b.id, { enabled: e.target.checked })} />
            <span className={`zv-debug-dot ${dot}`} />
            <span>{baseName(b.path)}</span>
            <span className="zv-debug-dim">{folder ?? ""}</span>
            {b.logMessage ? <span className="zv-debug-dim">log: {b.logMessage}</span> : b.condition ? <span className="zv-debug-dim">if {b.condition}</span> : null}
            <span className="zv-debug-badge">{st?.line ?? b.line}</span>
            <button type="button" className="zv-icon-btn" title="Remove Breakpoint" aria-label="Remove Breakpoint" onClick={(e) => (e.stopPropagation(), removeBreakpoint(b.id))}>
              <X size={12} />
            </button>
          </div>
        );
      })}
      {functions.map((f) => (
        <div key={f.id} className="zv-debug-row">
          <input type="checkbox" checked={f.enabled} aria-label="Enabled" onChange={(e) => setFunctionEnabled(f.id, e.target.checked)} />
          <span>{f.name}()</span>
          <button type="button" className="zv-icon-btn zv-debug-badge" title="Remove Breakpoint" aria-label="Remove Breakpoint" onClick={() => removeBreakpoint(f.id)}>
            <X size={12} />
          </button>
        </div>
      ))}
    </div>
  );
}

export function RunAndDebugView() {
  const root = useWorkspace((s) => s.info?.roots?.[0] ?? null);
  const launch = useLaunch(root);
  const session = useDebug((s) => s.sessions.find((x) => x.id === s.activeId) ?? null);
  const anySession = useDebug((s) => s.sessions.length > 0);
  const hasConfigs = !!launch && launch.configurations.length + launch.compounds.length > 0;
  return (
    <div className="zv-debug-view" aria-label="Run and Debug">
      {hasConfigs ? <StartBar launch={launch!} /> : !anySession && <Welcome root={root} />}
      <FoldSection id="variables" title="Variables"><Variables session={session} /></FoldSection>
      <FoldSection id="watch" title="Watch"><Watch /></FoldSection>
      <FoldSection id="callstack" title="Call Stack"><CallStack /></FoldSection>
      <FoldSection id="breakpoints" title="Breakpoints"
        actions={<>
          <button type="button" className="zv-icon-btn" title="New Function Breakpoint" aria-label="New Function Breakpoint" onClick={run("workbench.debug.viewlet.action.addFunctionBreakpointAction")}><Plus size={13} /></button>
          <button type="button" className="zv-icon-btn" title="Toggle Activate Breakpoints" aria-label="Toggle Activate Breakpoints" onClick={run("workbench.debug.viewlet.action.toggleBreakpointsActivatedAction")}><ToggleLeft size={13} /></button>
          <button type="button" className="zv-icon-btn" title="Remove All Breakpoints" aria-label="Remove All Breakpoints" onClick={run("workbench.debug.viewlet.action.removeAllBreakpoints")}><ListX size={13} /></button>
        </>}>
        <Breakpoints root={root} />
      </FoldSection>
    </div>
  );
}
