// What a Browser pane's page reported, as the pane lists it: the back end's "preview-event"s
// turned into problems (merged when they repeat), counted, summarised and written up for an agent.

export type ProblemKind = "error" | "warning" | "exception" | "rejection" | "network";

export interface Location {
  url: string;
  line: number;
  column: number;
}

export interface PageProblem {
  id: number;
  kind: ProblemKind;
  time: number;
  message: string;
  source: Location | null;
  stack: string[];
  count: number;
}

export interface PageReport {
  observed: boolean;
  session: string | null;
  url: string | null;
  entries: PageProblem[];
  omitted: number;
  loads: number;
}

export interface PreviewEvent {
  pane: string;
  session?: string;
  method: string;
  params: unknown;
}

export const MAX_ENTRIES = 200;
export const MAX_MESSAGE = 1000;
export const AGENT_BUDGET = 8000;

export const KIND_LABELS: Record<ProblemKind, string> = {
  error: "Console error",
  warning: "Console warning",
  exception: "Uncaught exception",
  rejection: "Unhandled promise rejection",
  network: "Failed request",
};

export const emptyReport = (): PageReport => ({ observed: false, session: null, url: null, entries: [], omitted: 0, loads: 0 });

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj => (v && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : {});
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const firstLine = (text: string) => text.split("\n")[0].replace(/\r$/, "");

let serial = 0;

export const locationText = (l: Location) => `${l.url}:${l.line}:${l.column}`;

function locationOf(url: unknown, line: unknown, column: unknown): Location | null {
  if (typeof url !== "string" || !url || typeof line !== "number") return null;
  return { url, line: line + 1, column: typeof column === "number" ? column + 1 : 1 };
}

/** The source and the next frames of a DevTools stack trace. */
export function sourceAndStack(trace: unknown): { source: Location | null; stack: string[] } {
  const frames = Array.isArray(obj(trace).callFrames) ? (obj(trace).callFrames as unknown[]) : [];
  const located = frames
    .map((f) => ({ name: str(obj(f).functionName) ?? "", at: locationOf(obj(f).url, obj(f).lineNumber, obj(f).columnNumber) }))
    .filter((f): f is { name: string; at: Location } => f.at !== null);
  return {
    source: located[0]?.at ?? null,
    stack: located.slice(1, 5).map((f) => (f.name ? `${f.name} (${locationText(f.at)})` : locationText(f.at))),
  };
}

/** A DevTools remote object as a console shows it; `nested` inside objects and arrays. */
export function renderObject(value: unknown, nested = false): string {
  const o = obj(value);
  if (typeof o.unserializableValue === "string") return o.unserializableValue;
  switch (o.type) {
    case "string":
      return nested ? JSON.stringify(o.value ?? "") : String(o.value ?? "");
    case "number":
    case "boolean":
      return String(o.value ?? o.description ?? "");
    case "undefined":
      return "undefined";
    case "symbol":
    case "bigint":
      return str(o.description) ?? String(o.type);
    case "function":
      return nested ? "ƒ" : firstLine(str(o.description) ?? "function").slice(0, 120);
  }
  if (o.subtype === "null") return "null";
  if (o.subtype === "error") return firstLine(str(o.description) ?? "Error");
  const preview = obj(o.preview);
  if (Array.isArray(preview.properties)) {
    const props = preview.properties as Obj[];
    const tail = preview.overflow ? ", …" : "";
    const shown = (p: Obj) => (p.type === "string" ? JSON.stringify(p.value ?? "") : p.type === "function" ? "ƒ" : String(p.value ?? p.type ?? ""));
    if (o.subtype === "array") return `[${props.map(shown).join(", ")}${tail}]`;
    const pairs = props.map((p) => `${String(p.name)}: ${shown(p)}`).join(", ");
    const description = str(o.description) ?? "Object";
    if (!pairs && !tail) return description === "Object" ? "{}" : `${description} {}`;
    return `${description === "Object" ? "" : `${description} `}{${pairs}${tail}}`;
  }
  if (o.subtype === "null" || o.value === null) return "null";
  if ("value" in o) return typeof o.value === "string" ? o.value : JSON.stringify(o.value);
  return str(o.description) ?? String(o.type ?? "");
}

/** Console arguments as a console writes them, "%" directives of a first string filled in. */
export function formatConsole(args: unknown[]): string {
  if (args.length === 0) return "";
  const first = obj(args[0]);
  if (first.type !== "string" || typeof first.value !== "string" || !first.value.includes("%")) {
    return args.map((a) => renderObject(a)).join(" ");
  }
  let next = 1;
  const text = first.value.replace(/%([%cdifsoO])/g, (whole, directive: string) => {
    if (directive === "%") return "%";
    if (next >= args.length) return whole;
    const arg = obj(args[next++]);
    if (directive === "c") return "";
    if (directive === "d" || directive === "i") {
      const n = Number(arg.value ?? arg.description);
      return Number.isNaN(n) ? "NaN" : String(Math.trunc(n));
    }
    if (directive === "f") return String(Number(arg.value ?? arg.description));
    return renderObject(arg);
  });
  return [text, ...args.slice(next).map((a) => renderObject(a))].join(" ");
}

const cut = (text: string) => (text.length > MAX_MESSAGE ? `${text.slice(0, MAX_MESSAGE - 1)}…` : text);

/** One problem from a forwarded DevTools event; null for events that are none. */
export function toProblem(method: string, params: unknown, now = Date.now()): PageProblem | null {
  const p = obj(params);
  const time = typeof p.timestamp === "number" && p.timestamp > 1e12 ? p.timestamp : now;
  const make = (kind: ProblemKind, message: string, source: Location | null, stack: string[]): PageProblem => ({
    id: ++serial,
    kind,
    time,
    message: cut(message),
    source,
    stack,
    count: 1,
  });
  if (method === "Runtime.consoleAPICalled") {
    const type = p.type;
    if (type !== "error" && type !== "warning" && type !== "assert") return null;
    let message = formatConsole(Array.isArray(p.args) ? p.args : []);
    if (type === "assert") message = message ? `Assertion failed: ${message}` : "Assertion failed";
    const { source, stack } = sourceAndStack(p.stackTrace);
    return make(type === "warning" ? "warning" : "error", message || "(empty message)", source, stack);
  }
  if (method === "Runtime.exceptionThrown") {
    const d = obj(p.exceptionDetails);
    const text = str(d.text) ?? "Uncaught";
    const rejection = text.startsWith("Uncaught (in promise)");
    const stripped = text.replace(/^Uncaught( \(in promise\))?:?\s*/, "");
    const message = d.exception ? renderObject(d.exception) : stripped || text;
    const trace = sourceAndStack(d.stackTrace);
    return make(rejection ? "rejection" : "exception", message, trace.source ?? locationOf(d.url, d.lineNumber, d.columnNumber), trace.stack);
  }
  if (method === "Log.entryAdded") {
    const e = obj(p.entry);
    if ((e.level !== "error" && e.level !== "warning") || e.source === "network") return null;
    return make(e.level === "warning" ? "warning" : "error", str(e.text) ?? "", locationOf(e.url, e.lineNumber, undefined), []);
  }
  if (method === "zuvo.requestFailed") {
    let result: string;
    if (typeof p.status === "number") {
      result = p.statusText ? `${p.status} ${String(p.statusText)}` : String(p.status);
    } else {
      result = [str(p.errorText) ?? "no answer", p.corsError ? `CORS: ${String(p.corsError)}` : "", p.blockedReason ? `blocked: ${String(p.blockedReason)}` : ""]
        .filter(Boolean)
        .join(", ");
    }
    const initiator = obj(p.initiator);
    const time = typeof p.time === "number" ? p.time : now;
    return { ...make("network", `${str(p.method) ?? "GET"} ${str(p.url) ?? ""} → ${result}`, locationOf(initiator.url, initiator.lineNumber, initiator.columnNumber), []), time };
  }
  return null;
}

const sameSource = (a: Location | null, b: Location | null) => (a === null || b === null ? a === b : locationText(a) === locationText(b));

/** The report after one event; the same object when nothing changed. */
export function applyPreviewEvent(report: PageReport, event: PreviewEvent, now = Date.now()): PageReport {
  const params = obj(event.params);
  switch (event.method) {
    case "zuvo.attached":
      if (event.session !== undefined && event.session === report.session) return { ...report, observed: true };
      return { ...report, observed: true, session: event.session ?? null, entries: [], omitted: 0, loads: report.loads + 1 };
    case "zuvo.document":
      return { ...report, url: str(params.url) ?? null, entries: [], omitted: 0, loads: report.loads + 1 };
    case "zuvo.dropped":
      return { ...report, omitted: report.omitted + (typeof params.count === "number" ? params.count : 0) };
  }
  const problem = toProblem(event.method, event.params, now);
  if (!problem) return report;
  const same = report.entries.findIndex((e) => e.kind === problem.kind && e.message === problem.message && sameSource(e.source, problem.source));
  if (same >= 0) {
    const entries = report.entries.slice();
    entries[same] = { ...entries[same], count: entries[same].count + 1 };
    return { ...report, entries };
  }
  const entries = [...report.entries, problem];
  let omitted = report.omitted;
  while (entries.length > MAX_ENTRIES) omitted += entries.shift()!.count;
  return { ...report, entries, omitted };
}

export const reportTotal = (r: PageReport) => r.entries.reduce((n, e) => n + e.count, 0) + r.omitted;

export function reportCounts(r: PageReport): { errors: number; warnings: number; network: number } {
  const counts = { errors: 0, warnings: 0, network: 0 };
  for (const e of r.entries) {
    if (e.kind === "warning") counts.warnings += e.count;
    else if (e.kind === "network") counts.network += e.count;
    else counts.errors += e.count;
  }
  return counts;
}

export function reportSummary(r: PageReport): string {
  const { errors, warnings, network } = reportCounts(r);
  const part = (n: number, word: string) => (n ? `${n} ${word}${n === 1 ? "" : "s"}` : "");
  const parts = [part(errors, "error"), part(warnings, "warning"), part(network, "failed request")].filter(Boolean);
  if (r.omitted > 0) parts.push(`${r.omitted} more left out`);
  return parts.length ? parts.join(", ") : "no errors";
}

const clock = (time: number) => new Date(time).toTimeString().slice(0, 8);

/** The text that asks an agent to fix what the page reported, within the agent budget. */
export function agentMessage(
  r: PageReport,
  address: string,
  shot: { width: number; height: number; path?: string | null } | null,
  reload: boolean,
): string {
  // An agent in a terminal gets no image: it reads the saved file at the path the head names.
  const where = shot?.path ? `, saved at ${shot.path}` : "";
  const head =
    `[Browser preview] ${r.url ?? address} reports ${reportSummary(r)}. ` +
    (shot
      ? `ZUVOFORGE read them from the page's DevTools; the image is a screenshot of the page as the preview shows it (${shot.width}×${shot.height})${where}.`
      : "ZUVOFORGE read them from the page's DevTools.");
  const closing = `Fix the code so the page runs without these errors.${reload ? " The preview reloads by itself when your turn ends." : ""}`;
  const blocks: string[] = [];
  let used = head.length + closing.length + 80;
  for (const [i, e] of r.entries.entries()) {
    const lines = [`${i + 1}. ${KIND_LABELS[e.kind]}${e.count > 1 ? ` (×${e.count})` : ""}: ${e.message}`];
    if (e.source) lines.push(`   ${e.kind === "network" ? "requested at" : "at"} ${locationText(e.source)}`);
    for (const frame of e.stack) lines.push(`   at ${frame}`);
    lines.push(`   (${clock(e.time)})`);
    const block = lines.join("\n");
    if (used + block.length + 1 > AGENT_BUDGET) break;
    used += block.length + 1;
    blocks.push(block);
  }
  const left = r.entries.length - blocks.length;
  if (left > 0) blocks.push(`…and ${left} more ${left === 1 ? "entry" : "entries"} not included here.`);
  return `${head}\n\n${blocks.join("\n")}\n\n${closing}`;
}
