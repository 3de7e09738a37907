import { FIELDS, severityOf, type CompiledPattern, type ProblemSeverity, type ResolvedMatcher } from "./matchers";
import { readableLine } from "../base/outputLines";

// Runs a task's matchers over its output one line at a time: single patterns, multi-line patterns
// with a looping last line, and the begin and end lines of background tasks. Lines come raw from the
// terminal; most lines of a build's output can match nothing, and those are passed over uncleaned.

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
  const captures = pattern.captures;
  for (let i = 0; i < captures.length; i++) {
    const text = m[captures[i][1]];
    if (text !== undefined) into[captures[i][0]] = text;
  }
}

/** Whether the line holds every one of the characters. */
function holdsAll(line: string, chars: string): boolean {
  // Most patterns need one character: looked for as the string it is, with no character taken out of it.
  if (chars.length === 1) return line.indexOf(chars) >= 0;
  for (let i = 0; i < chars.length; i++) if (line.indexOf(chars[i]) < 0) return false;
  return true;
}

/** The pattern's match of the line, which is not run through the expression when it lacks a character every match holds. */
function matchOf(pattern: CompiledPattern, line: string): RegExpExecArray | null {
  return holdsAll(line, pattern.needs) ? pattern.regexp.exec(line) : null;
}

const atLeastOne = (n: number): number => (Number.isFinite(n) && n >= 1 ? n : 1);

/** `Number.parseInt(text, 10)`; the plain digits a tool prints are read here, several times cheaper than the builtin. */
function numberOf(text: string): number {
  const length = text.length;
  if (length === 0 || length > 9) return Number.parseInt(text, 10);
  let n = 0;
  for (let i = 0; i < length; i++) {
    const digit = text.charCodeAt(i) - 48;
    if (digit < 0 || digit > 9) return Number.parseInt(text, 10);
    n = n * 10 + digit;
  }
  return n;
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
  // Output repeats a handful of severity words: each is read once, and found again by comparison,
  // which for a few short words costs less than hashing each fresh copy for a map.
  private readonly severityWords: string[] = [];
  private readonly severityRead: (ProblemSeverity | null)[] = [];

  private readonly first: CompiledPattern;
  private readonly background: ResolvedMatcher["background"];
  private readonly source: string;
  /** One pattern and no background lines: each line is matched on its own, with nothing carried over. */
  private readonly single: boolean;

  constructor(readonly matcher: ResolvedMatcher, private readonly events: ScanEvents) {
    this.first = matcher.patterns[0];
    this.background = matcher.background;
    this.source = matcher.source ?? matcher.owner;
    this.single = matcher.patterns.length === 1 && matcher.background === null;
  }

  private pathOf(name: string): string {
    if (name !== this.lastName) {
      this.lastName = name;
      this.lastPath = problemPath(name, this.matcher.fileLocation);
    }
    return this.lastPath;
  }

  private severityOf(word: string | undefined): ProblemSeverity | null {
    if (!word) return null;
    const words = this.severityWords;
    for (let i = 0; i < words.length; i++) if (words[i] === word) return this.severityRead[i];
    const read = severityOf(word);
    if (words.length < 8) {
      words.push(word);
      this.severityRead.push(read);
    }
    return read;
  }

  /** Whether the raw line can change anything: one without what the first pattern needs cannot, while no match is under way and no background line is looked for. */
  wants(raw: string): boolean {
    return this.next !== 0 || this.looping || this.background !== null || holdsAll(raw, this.first.needs);
  }

  /** A cleaned line this run wants: the first pattern's needs were looked for in it already. */
  feed(line: string): void {
    if (this.single) {
      const m = this.first.regexp.exec(line);
      if (m) this.emitSingle(m);
      return;
    }
    if (this.background !== null && this.atBoundary(line)) return;
    const patterns = this.matcher.patterns;
    if (this.looping) {
      const last = patterns[patterns.length - 1];
      const m = matchOf(last, line);
      if (m) return this.emit(last, m, true);
      this.reset();
    } else if (this.next > 0) {
      const pattern = patterns[this.next];
      const m = matchOf(pattern, line);
      if (m) return this.advance(pattern, m);
      this.reset();
    }
    const m = this.first.regexp.exec(line);
    if (m) this.advance(this.first, m);
  }

  /** A background begin or end line, told and done with. */
  private atBoundary(line: string): boolean {
    const bg = this.background!;
    if (bg.begins?.test(line)) {
      this.reset();
      this.events.began();
      return true;
    }
    if (bg.ends?.test(line)) {
      this.reset();
      this.events.ended();
      return true;
    }
    return false;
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
    const earlier = this.fields;
    for (let i = 0; i < fields.length; i++) fields[i] = earlier === null ? undefined : earlier[i];
    capture(pattern, m, fields);
    const found = this.problemOf(fields);
    if (found) this.events.problem(found);
    if (loop && this.matcher.patterns.length > 1) this.looping = true;
    else this.reset();
  }

  /** A single pattern's match: only its own fields are ever set, so each is written and none cleared. */
  private emitSingle(m: RegExpExecArray): void {
    const fields = this.scratch;
    const captures = this.first.captures;
    for (let i = 0; i < captures.length; i++) fields[captures[i][0]] = m[captures[i][1]];
    const found = this.problemOf(fields);
    if (found) this.events.problem(found);
  }

  private problemOf(f: Fields): FoundProblem | null {
    const file = f[FILE];
    const message = f[MESSAGE];
    if (!file || message === undefined) return null;
    let line = f[LINE] !== undefined ? numberOf(f[LINE]) : NaN;
    let column = f[COLUMN] !== undefined ? numberOf(f[COLUMN]) : NaN;
    let endLine: number | undefined;
    let endColumn: number | undefined;
    const location = f[LOCATION];
    if (location !== undefined) {
      const parts = location.split(",").map(numberOf);
      line = parts[0];
      if (parts.length >= 2) column = parts[1];
      if (parts.length === 4) [endLine, endColumn] = [parts[2], parts[3]];
    } else {
      if (f[END_LINE] !== undefined) endLine = numberOf(f[END_LINE]);
      if (f[END_COLUMN] !== undefined) endColumn = numberOf(f[END_COLUMN]);
    }
    if (this.first.kind === "file" || !Number.isFinite(line)) {
      line = 1;
      column = 1;
    }
    const found: FoundProblem = {
      path: this.pathOf(file),
      line: atLeastOne(line),
      column: atLeastOne(column),
      severity: this.severityOf(f[SEVERITY]) ?? this.matcher.severity,
      message,
      source: this.source,
    };
    if (endLine !== undefined && Number.isFinite(endLine)) found.endLine = atLeastOne(endLine);
    if (endColumn !== undefined && Number.isFinite(endColumn)) found.endColumn = atLeastOne(endColumn);
    const code = f[CODE];
    if (code) found.code = code;
    return found;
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

  /** A raw line of the terminal's output, cleaned once for the matchers it may change and not given to the others. */
  feed(raw: string): void {
    const runs = this.runs;
    if (runs.length === 1) {
      if (runs[0].wants(raw)) runs[0].feed(readableLine(raw));
      return;
    }
    let line: string | undefined;
    for (let i = 0; i < runs.length; i++) {
      if (!runs[i].wants(raw)) continue;
      line ??= readableLine(raw);
      runs[i].feed(line);
    }
  }
}
