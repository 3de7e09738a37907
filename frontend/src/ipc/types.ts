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

/** The key presses the window handed its page since it loaded, and how many went before the last
 *  pointer press it handed over (null before the first). */
export interface HandedKeys {
  handed: number;
  beforePress: number | null;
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

/** One path of a repository's status; letters as git's porcelain v2 prints them ("." unchanged, "?" untracked). */
export interface GitFileStatus {
  path: string;
  origPath: string | null;
  index: string;
  worktree: string;
  untracked: boolean;
  conflicted: boolean;
}

export interface GitStatus {
  repoRoot: string | null;
  branch: string | null;
  detached: boolean;
  headOid: string | null;
  upstream: string | null;
  ahead: number;
  behind: number;
  files: GitFileStatus[];
}

export interface DiffText {
  text: string;
  truncated: boolean;
  files: number;
}

export interface GitLogEntry {
  oid: string;
  shortOid: string;
  authorName: string;
  authorEmail: string;
  timestamp: number;
  subject: string;
}

/** The index stages 1, 2 and 3 of a conflicted file; null where git holds no such stage or it is not text. */
export interface MergeSides {
  base: string | null;
  current: string | null;
  incoming: string | null;
}

export interface GitHubConnection {
  configured: boolean;
  connected: boolean;
  login: string | null;
  problem: string | null;
}

export interface GitHubDeviceCode {
  userCode: string;
  verificationUri: string;
  expiresIn: number;
}

export interface GitHubRepo {
  fullName: string;
  description: string | null;
  private: boolean;
  url: string;
}

/** A pull request or an issue. */
export interface GitHubPull {
  number: number;
  title: string;
  url: string;
  author: string;
  draft: boolean;
}

export interface GitHubCheck {
  name: string;
  branch: string;
  state: string;
  url: string;
}

export interface GitHubOverview {
  owner: string;
  repo: string;
  url: string;
  pulls: GitHubPull[];
  issues: GitHubPull[];
  checks: GitHubCheck[];
}

export interface SearchQuery {
  pattern: string;
  isRegex: boolean;
  caseSensitive: boolean;
  wholeWord: boolean;
  include: string[];
  exclude: string[];
  maxResults: number;
}

export interface SearchMatch {
  line: number;
  column: number;
  length: number;
  preview: string;
  previewStart: number;
}

export interface SearchResult {
  files: { path: string; matches: SearchMatch[] }[];
  totalMatches: number;
  filesSearched: number;
  truncated: boolean;
  durationMs: number;
}

export interface ReplaceResult {
  filesChanged: number;
  replacements: number;
  failed: [string, string][];
}

export interface Bookmark {
  id: number;
  label: string;
  kind: "screen" | "selection" | "message" | "note";
  content: string;
  source: string | null;
  engine: string | null;
  sessionId: number | null;
  workspace: string | null;
  createdMs: number;
}

/** A plugin command's one declared action, as `plugins_list` reports it. */
export type PluginAction =
  | { type: "notify"; message: string; level: "info" | "warning" | "error" | null }
  | { type: "openPane"; pane: string }
  | { type: "openUrl"; url: string }
  | { type: "runInTerminal"; command: string; cwd: "workspace" | "plugin" | null }
  | { type: "callTool"; server: string; tool: string; arguments: Record<string, unknown> | null }
  | { type: "command"; command: string };

export interface PluginCommandContribution {
  id: string;
  title: string;
  category: string | null;
  keybinding: string | null;
  action: PluginAction;
}

export interface PluginViewItem {
  label: string;
  description: string | null;
  command: string;
}

export interface PluginViewContribution {
  id: string;
  title: string;
  icon: string | null;
  items: PluginViewItem[];
  description: string | null;
}

export interface PluginPaneContribution {
  id: string;
  title: string;
  html: string;
}

export interface PluginManifest {
  id: string;
  name: string;
  version: string;
  publisher: string | null;
  description: string | null;
  icon: string | null;
  contributes: {
    commands: PluginCommandContribution[];
    views: PluginViewContribution[];
    panes: PluginPaneContribution[];
    /** The plugin's skills folder, inside its own. */
    skills: string | null;
  };
}

/** One installed plugin; `manifest` is null and `error` says why when it could not be read. */
export interface PluginRecord {
  id: string;
  path: string;
  manifest: PluginManifest | null;
  error: string | null;
}

export type SkillSource = "user" | "workspace" | "plugin";

export interface SkillRecord {
  name: string;
  description: string;
  source: SkillSource;
  pluginId: string | null;
  path: string;
  dir: string;
  body: string;
  truncated: boolean;
  /** The folder's other files. */
  files: number;
}

/** One extension of a registry search or of `extInfo`. */
export interface RegistryItem {
  id: string;
  namespace: string;
  name: string;
  version: string;
  displayName: string;
  description: string;
  verified: boolean;
  deprecated: boolean;
  downloads: number;
  rating: number | null;
  reviewCount: number;
  iconUrl: string | null;
}

export interface RegistrySearchPage {
  total: number;
  offset: number;
  items: RegistryItem[];
}

export interface ExtensionDetails extends RegistryItem {
  publisher: string | null;
  license: string | null;
  categories: string[];
  tags: string[];
  repository: string | null;
  homepage: string | null;
  published: string | null;
  targetPlatform: string | null;
  versions: string[];
  dependencies: string[];
  bundled: string[];
  readme: string | null;
  changelog: string | null;
  fileBase: string | null;
  manifest: unknown;
}

export interface InstalledExtension {
  id: string;
  version: string;
  displayName: string;
  description: string;
  publisher: string;
  dir: string;
  installedMs: number | null;
  icon: string | null;
  manifest: unknown;
}

export interface ExtensionUpdate {
  id: string;
  current: string;
  latest: string;
}

/** A language server of the back end's catalogue, with the program found for it (null: not installed). */
export interface LspServer {
  id: string;
  name: string;
  languages: string[];
  command: string | null;
  args: string[];
  installHint: string;
}

export interface LspStarted {
  session: number;
  command: string;
}

/** One event of a language-server session's channel. */
export type LspEvent = { event: "message"; data: string } | { event: "log"; data: string } | { event: "exit"; code: number | null };

/** The answer of exthost_node: the Node.js found, or why extensions cannot run. */
export interface NodeProbe {
  path: string | null;
  version: string | null;
  problem: string | null;
}

/** The answer of exthost_start. */
export interface ExtHostStarted {
  generation: number;
  pid: number;
  node: string;
  nodeVersion: string;
  script: string;
}

/** The answer of exthost_paths. */
export interface ExtHostPaths {
  dataDir: string;
  appRoot: string;
  script: string;
  webviewPort: number;
}

/** One event of the extension host's channel; each channel message is an array of 1 to 256. */
export type ExtHostEvent = { event: "message"; data: string } | { event: "log"; data: string } | { event: "exit"; code: number | null };
