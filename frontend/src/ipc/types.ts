// Shapes of the command results the shell reads. Other results stay `unknown` until a view needs them.

export type Id = number | string;

export interface StartupInfo {
  openPath: string | null;
  dataDir: string;
  version: string;
  platform: string;
  terminalRenderer: string | null;
  untrustedAgents: string | null;
  developer: boolean;
}

export interface WorkspaceInfo {
  roots: string[];
  name: string;
}

export type TrustState = "trusted" | "restricted" | "undecided";

export interface TrustInfo {
  roots: string[];
  state: TrustState;
}

export interface RecentProject {
  path: string;
  name: string;
  lastOpenedMs: number;
  pinned: boolean;
}

export interface DirEntry {
  name: string;
  path: string;
  kind: "dir" | "file";
  isSymlink: boolean;
  size: number;
  mtimeMs: number;
}

export interface TextFile {
  content: string;
  encoding: "utf8" | "utf8bom" | "utf16le" | "utf16be";
  eol: "crlf" | "lf";
  size: number;
  mtimeMs: number;
}

export interface FileStat {
  path: string;
  kind: "dir" | "file";
  size: number;
  mtimeMs: number;
  readonly: boolean;
}

/** What a terminal keeps of its output for replaying, as the program wrote it, control sequences included. */
export type TerminalSnapshot = string;
