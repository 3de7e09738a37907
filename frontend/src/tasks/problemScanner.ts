import { severityOf, type CompiledPattern, type PatternField, type ProblemSeverity, type ResolvedMatcher } from "./matchers";

// Runs a task's matchers over its output one line at a time: single patterns, multi-line patterns
// with a looping last line, and the begin and end lines of background tasks.

export interface FoundProblem {
  path: string;
  line: number;
  column: number;
  endLine?: number;
  endColumn?: number;
  severity: ProblemSeverity;
  message: string;
  code?: string;
  source: string;
}

export interface ScanEvents {
  problem(found: FoundProblem): void;
  /** A begin line: the task's earlier problems are void, a new cycle runs. */
  began(): void;
  /** An end line: the cycle is done and the task counts as ready. */
  ended(): void;
}

type Fields = Record<PatternField, string | undefined>;

// Every field present from the start, so the objects keep one shape on the hot path.
const noFields = (): Fields => ({
  file: undefined, location: undefined, line: undefined, column: undefined, endLine: undefined,
  endColumn: undefined, severity: undefined, code: undefined, message: undefined,
});

/** A reported file name on this machine: absolute names kept (unless "relative"), others joined to the base with "/". */
export function problemPath(name: string, location: ResolvedMatcher["fileLocation"]): string {
  if (name.startsWith("/") && location.kind !== "relative") return name;
  let start = 0;
  while (name.startsWith("./", start)) start += 2;
  while (name.startsWith("/", start)) start += 1;
  let end = location.base.length;
  while (end > 0 && location.base[end - 1] === "/") end -= 1;
  return `${location.base.slice(0, end)}/${name.slice(start)}`;
}

function capture(pattern: CompiledPattern, m: RegExpExecArray, into: Fields): void {
  for (const [field, index] of pattern.captures) {
    if (m[index] !== undefined) into[field] = m[index];
  }
}

const atLeastOne = (n: number): number => (Number.isFinite(n) && n >= 1 ? n : 1);

function problemOf(matcher: ResolvedMatcher, kind: CompiledPattern["kind"], f: Fields): FoundProblem | null {
  if (!f.file || f.message === undefined) return null;
  let line = f.line !== undefined ? Number.parseInt(f.line, 10) : NaN;
  let column = f.column !== undefined ? Number.parseInt(f.column, 10) : NaN;
  let endLine: number | undefined;
  let endColumn: number | undefined;
  if (f.location !== undefined) {
    const parts = f.location.split(",").map((s) => Number.parseInt(s, 10));
    line = parts[0];
    if (parts.length >= 2) column = parts[1];
    if (parts.length === 4) [endLine, endColumn] = [parts[2], parts[3]];
  } else {
    if (f.endLine !== undefined) endLine = Number.parseInt(f.endLine, 10);
    if (f.endColumn !== undefined) endColumn = Number.parseInt(f.endColumn, 10);
  }
  if (kind === "file" || !Number.isFinite(line)) {
    line = 1;
    column = 1;
  }
  const found: FoundProblem = {
    path: problemPath(f.file, matcher.fileLocation),
    line: atLeastOne(line),
    column: atLeastOne(column),
    severity: severityOf(f.severity) ?? matcher.severity,
    message: f.message,
    source: matcher.source ?? matcher.owner,
  };
  if (endLine !== undefined && Number.isFinite(endLine)) found.endLine = atLeastOne(endLine);
  if (endColumn !== undefined && Number.isFinite(endColumn)) found.endColumn = atLeastOne(endColumn);
  if (f.code) found.code = f.code;
  return found;
}

class MatcherRun {
  /** The index of the pattern the next line must match; 0 when no match is under way. */
  private next = 0;
  /** What the earlier lines of a multi-line match captured; null while none is under way. */
  private fields: Fields | null = null;
  private looping = false;

  constructor(readonly matcher: ResolvedMatcher, private readonly events: ScanEvents) {}

  feed(line: string): void {
    const bg = this.matcher.background;
    if (bg?.begins?.test(line)) {
      this.reset();
      this.events.began();
      return;
    }
    if (bg?.ends?.test(line)) {
      this.reset();
      this.events.ended();
      return;
    }
    const patterns = this.matcher.patterns;
    if (this.looping) {
      const last = patterns[patterns.length - 1];
      const m = last.regexp.exec(line);
      if (m) return this.emit(last, m, true);
      this.reset();
    } else if (this.next > 0) {
      const pattern = patterns[this.next];
      const m = pattern.regexp.exec(line);
      if (m) return this.advance(pattern, m);
      this.reset();
    }
    const m = patterns[0].regexp.exec(line);
    if (m) {
      this.fields = null;
      this.next = 0;
      this.advance(patterns[0], m);
    }
  }

  private advance(pattern: CompiledPattern, m: RegExpExecArray): void {
    const patterns = this.matcher.patterns;
    if (this.next === patterns.length - 1) return this.emit(pattern, m, pattern.loop);
    this.fields ??= noFields();
    capture(pattern, m, this.fields);
    this.next += 1;
  }

  /** The last pattern matched: a problem, and with a loop the earlier lines' fields stay for the next one. */
  private emit(pattern: CompiledPattern, m: RegExpExecArray, loop: boolean): void {
    const fields = this.fields ? Object.assign(noFields(), this.fields) : noFields();
    capture(pattern, m, fields);
    const found = problemOf(this.matcher, this.matcher.patterns[0].kind, fields);
    if (found) this.events.problem(found);
    if (loop && this.matcher.patterns.length > 1) this.looping = true;
    else this.reset();
  }

  private reset(): void {
    this.next = 0;
    this.looping = false;
    this.fields = null;
  }
}

export class ProblemScanner {
  private readonly runs: MatcherRun[];

  constructor(matchers: readonly ResolvedMatcher[], events: ScanEvents) {
    this.runs = matchers.map((m) => new MatcherRun(m, events));
  }

  feed(line: string): void {
    for (const run of this.runs) run.feed(line);
  }
}
