import { FIELDS, severityOf, type CompiledPattern, type ProblemSeverity, type ResolvedMatcher } from "./matchers";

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

// One match's texts by field, at the field's place in FIELDS: an array, so the hot path stores by number.
type Fields = (string | undefined)[];
const [FILE, LOCATION, LINE, COLUMN, END_LINE, END_COLUMN, SEVERITY, CODE, MESSAGE] = FIELDS.map((_, i) => i);

const noFields = (): Fields => new Array<string | undefined>(FIELDS.length).fill(undefined);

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
  for (const [field, group] of pattern.captures) {
    if (m[group] !== undefined) into[field] = m[group];
  }
}

const atLeastOne = (n: number): number => (Number.isFinite(n) && n >= 1 ? n : 1);

function problemOf(matcher: ResolvedMatcher, kind: CompiledPattern["kind"], f: Fields, pathOf: (name: string) => string): FoundProblem | null {
  const file = f[FILE];
  const message = f[MESSAGE];
  if (!file || message === undefined) return null;
  let line = f[LINE] !== undefined ? Number.parseInt(f[LINE], 10) : NaN;
  let column = f[COLUMN] !== undefined ? Number.parseInt(f[COLUMN], 10) : NaN;
  let endLine: number | undefined;
  let endColumn: number | undefined;
  const location = f[LOCATION];
  if (location !== undefined) {
    const parts = location.split(",").map((s) => Number.parseInt(s, 10));
    line = parts[0];
    if (parts.length >= 2) column = parts[1];
    if (parts.length === 4) [endLine, endColumn] = [parts[2], parts[3]];
  } else {
    if (f[END_LINE] !== undefined) endLine = Number.parseInt(f[END_LINE], 10);
    if (f[END_COLUMN] !== undefined) endColumn = Number.parseInt(f[END_COLUMN], 10);
  }
  if (kind === "file" || !Number.isFinite(line)) {
    line = 1;
    column = 1;
  }
  const found: FoundProblem = {
    path: pathOf(file),
    line: atLeastOne(line),
    column: atLeastOne(column),
    severity: severityOf(f[SEVERITY]) ?? matcher.severity,
    message,
    source: matcher.source ?? matcher.owner,
  };
  if (endLine !== undefined && Number.isFinite(endLine)) found.endLine = atLeastOne(endLine);
  if (endColumn !== undefined && Number.isFinite(endColumn)) found.endColumn = atLeastOne(endColumn);
  const code = f[CODE];
  if (code) found.code = code;
  return found;
}

class MatcherRun {
  /** The index of the pattern the next line must match; 0 when no match is under way. */
  private next = 0;
  /** What the earlier lines of a multi-line match captured; null while none is under way. */
  private fields: Fields | null = null;
  private looping = false;
  /** Where one match's fields are gathered: read at once into its problem, so it is used again. */
  private readonly scratch: Fields = noFields();
  // A compiler names the same file many times in a row.
  private lastName = "";
  private lastPath = "";

  constructor(readonly matcher: ResolvedMatcher, private readonly events: ScanEvents) {}

  private readonly pathOf = (name: string): string => {
    if (name !== this.lastName) {
      this.lastName = name;
      this.lastPath = problemPath(name, this.matcher.fileLocation);
    }
    return this.lastPath;
  };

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
    const fields = this.scratch;
    for (let i = 0; i < fields.length; i++) fields[i] = this.fields ? this.fields[i] : undefined;
    capture(pattern, m, fields);
    const found = problemOf(this.matcher, this.matcher.patterns[0].kind, fields, this.pathOf);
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
