// The problem patterns and matchers every workbench knows, written as a contributing extension would
// write them, so that built-in and contributed definitions go through one resolution.

export interface PatternDef {
  regexp: string;
  kind?: "location" | "file";
  file?: number;
  location?: number;
  line?: number;
  column?: number;
  endLine?: number;
  endColumn?: number;
  severity?: number;
  code?: number;
  message?: number;
  loop?: boolean;
}

export interface BackgroundDef {
  activeBegin?: boolean;
  beginsPattern?: string | { regexp: string };
  endsPattern?: string | { regexp: string };
}

export interface MatcherDef {
  name?: string;
  base?: string;
  owner?: string;
  source?: string;
  severity?: string;
  fileLocation?: string | unknown[];
  pattern?: string | PatternDef | PatternDef[];
  background?: BackgroundDef;
  watching?: BackgroundDef;
  applyTo?: string;
}

export const BUILTIN_PATTERNS: Record<string, PatternDef | PatternDef[]> = {
  msCompile: {
    regexp: String.raw`^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+((?:fatal +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$`,
    file: 1, location: 2, severity: 3, code: 4, message: 5,
  },
  gulpTsc: {
    regexp: String.raw`^([^\s].*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\):\s+(\d+)\s+(.*)$`,
    file: 1, location: 2, code: 3, message: 4,
  },
  lessCompile: { regexp: String.raw`^\s*(.*) in file (.*) line no. (\d+)$`, message: 1, file: 2, line: 3 },
  jshint: {
    regexp: String.raw`^(.*):\s+line\s+(\d+),\s+col\s+(\d+),\s(.+?)(?:\s+\((\w)(\d+)\))?$`,
    file: 1, line: 2, column: 3, message: 4, severity: 5, code: 6,
  },
  "jshint-stylish": [
    { regexp: String.raw`^(.+)$`, file: 1 },
    { regexp: String.raw`^\s+line\s+(\d+)\s+col\s+(\d+)\s+(.+?)(?:\s+\((\w)(\d+)\))?$`, line: 1, column: 2, message: 3, severity: 4, code: 5, loop: true },
  ],
  "eslint-compact": {
    regexp: String.raw`^(.+):\sline\s(\d+),\scol\s(\d+),\s(Error|Warning|Info)\s-\s(.+)\s\((.+)\)$`,
    file: 1, line: 2, column: 3, severity: 4, message: 5, code: 6,
  },
  "eslint-stylish": [
    { regexp: String.raw`^((?:[a-zA-Z]:)*[./\\]+.*?)$`, kind: "location", file: 1 },
    { regexp: String.raw`^\s+(\d+):(\d+)\s+(error|warning|info)\s+(.+?)(?:\s\s+(.*))?$`, line: 1, column: 2, severity: 3, message: 4, code: 5, loop: true },
  ],
  go: { regexp: String.raw`^([^:]*: )?((.:)?[^:]*):(\d+)(:(\d+))?: (.*)$`, file: 2, line: 4, column: 6, message: 7 },
  tsc: {
    regexp: String.raw`^([^\s].*)[\(:](\d+)[,:](\d+)(?:\):\s+|\s+-\s+)(error|warning|info)\s+TS(\d+)\s*:\s*(.*)$`,
    file: 1, line: 2, column: 3, severity: 4, code: 5, message: 6,
  },
  gcc: {
    regexp: String.raw`^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$`,
    file: 1, line: 2, column: 3, severity: 4, message: 5,
  },
  rustc: [
    { regexp: String.raw`^(warning|warn|error)(?:\[(.*?)\])?: (.*)$`, severity: 1, code: 2, message: 3 },
    { regexp: String.raw`^[\s->=]*(.*?):(\d*):(\d*)\s*$`, file: 1, line: 2, column: 3 },
  ],
};

// A time stamp tsc may put before its watch messages: "[10:04:05 AM] " or "10:04:05 - ".
const TSC_STAMP = String.raw`(?:\[?\s*\d{1,2}[:.]\d{1,2}[:.]\d{1,2}(?:\s*[AaPp]\.?[Mm]\.?)?\s*\]?\s*(?:-\s+)?)?`;

export const BUILTIN_MATCHERS: Record<string, MatcherDef> = {
  msCompile: { owner: "msCompile", fileLocation: "absolute", pattern: "$msCompile" },
  lessCompile: { owner: "lessCompile", source: "less", fileLocation: "absolute", severity: "error", pattern: "$lessCompile" },
  "gulp-tsc": { owner: "typescript", source: "ts", fileLocation: "relative", severity: "error", pattern: "$gulpTsc" },
  jshint: { owner: "jshint", source: "jshint", fileLocation: "absolute", pattern: "$jshint" },
  "jshint-stylish": { owner: "jshint", source: "jshint", fileLocation: "absolute", pattern: "$jshint-stylish" },
  "eslint-compact": { owner: "eslint", source: "eslint", fileLocation: "absolute", pattern: "$eslint-compact" },
  "eslint-stylish": { owner: "eslint", source: "eslint", fileLocation: "absolute", pattern: "$eslint-stylish" },
  go: { owner: "go", source: "go", fileLocation: "relative", pattern: "$go" },
  tsc: { owner: "typescript", source: "ts", fileLocation: "relative", applyTo: "closedDocuments", pattern: "$tsc" },
  "tsc-watch": {
    base: "$tsc",
    background: {
      activeBegin: true,
      beginsPattern: String.raw`^\s*(?:message TS6032:\s*|${TSC_STAMP})(?:Starting compilation in watch mode|File change detected\. Starting incremental compilation)\.\.\.`,
      endsPattern: String.raw`^\s*(?:message TS6042:\s*|${TSC_STAMP})(?:Compilation complete\.|Found \d+ errors?\.) Watching for file changes\.|^\s*${TSC_STAMP}Compilation complete\.`,
    },
  },
  gcc: { owner: "cpptools", source: "gcc", fileLocation: ["autoDetect", "${workspaceFolder}"], pattern: "$gcc" },
  rustc: { owner: "rustc", source: "rustc", fileLocation: ["autoDetect", "${workspaceFolder}"], pattern: "$rustc" },
};
