// Generated once from the command table and kept by hand since: one typed wrapper per command.
// Optional arguments are always sent, as null, never left out.
import { batchChannel, Channel } from "./channel";
import { ensureSocket, invoke, invokeRaw } from "./transport";
import type { Bookmark, ReplaceResult, SearchQuery, SearchResult } from "./types";
import type { ExtensionDetails, ExtensionUpdate, InstalledExtension, RegistryItem, RegistrySearchPage } from "./types";
import type { LspEvent, LspServer, LspStarted } from "./types";
import type { AgentBrowserAnswer, AgentBrowserPane } from "./agentBrowser";
import type { Mission, MissionConfig, MissionListItem, MissionView, PlannedTask } from "./vantor";
import type { AgentProfile, AgentRun, MemoryKind, MemoryListing, MemoryPreview, MemoryScope, MemorySaved, TeammateInput } from "./memoryTypes";
import type { ConflictReport, IntegrationOutcome, Verification, Worktree, WorktreeCheck, WorktreeFileVersions, WorktreeInfo, WorktreeMissionInfo, WorktreeRemoval, WorktreeSnapshot } from "./worktreeTypes";
import type { DiffText, DirEntry, FileStat, GitHubConnection, GitHubDeviceCode, GitHubOverview, GitHubRepo, GitLogEntry, GitStatus, HandedKeys, Id, MergeSides, RecentProject, StartupInfo, TerminalSnapshot, TextFile, TrustInfo, WorkspaceInfo } from "./types";

declare global {
  interface Window {
    __zuvoIpcCounts?: Record<string, number>;
  }
}

function count(command: string): void {
  const counts = window.__zuvoIpcCounts;
  if (counts) counts[command] = (counts[command] ?? 0) + 1;
}

/** Every named command goes through here. */
export function call<T>(command: string, args: object = {}): Promise<T> {
  count(command);
  return invoke(command, args as Record<string, unknown>) as Promise<T>;
}

function callRaw(command: string, bytes: BodyInit, headers: Record<string, string>): Promise<unknown> {
  count(command);
  return invokeRaw(command, bytes, headers);
}

/** What a command needs of a channel: its wire form, and closing it when the call fails. */
type ChannelHandle = Pick<Channel<unknown>, "close" | "toJSON">;

function newChannel(handler: (event: unknown) => void): Channel<unknown> {
  return new Channel<unknown>(handler);
}

/** Channel messages may follow the answer at once, so the socket is open before the call. */
async function callWithChannel<T>(
  command: string,
  build: (channel: ChannelHandle) => object,
  channel: ChannelHandle,
): Promise<T> {
  await ensureSocket();
  try {
    return await call<T>(command, build(channel));
  } catch (error) {
    channel.close();
    throw error;
  }
}

export const api = {
  core: {
    settingsGetUser: () => call<Record<string, unknown>>("settings_get_user"),
    settingsSetUser: (a: { key: string; value?: unknown }) => call<null>("settings_set_user", { ...a, value: a.value ?? null }),
    prefsGet: (a: { key: string }) => call<unknown>("prefs_get", a),
    prefsSet: (a: { key: string; value?: unknown }) => call<null>("prefs_set", { ...a, value: a.value ?? null }),
    auditList: (a: { limit: number }) => call<unknown>("audit_list", a),
    systemStats: () => call<unknown>("system_stats"),
    windowSetZoom: (a: { level: number }) => call<null>("window_set_zoom", a),
    windowHideTooltip: () => call<null>("window_hide_tooltip"),
    windowHoldCaret: (a: { held: boolean }) => call<null>("window_hold_caret", a),
    windowKeysBeforePress: () => call<HandedKeys | null>("window_keys_before_press"),
    appToBackground: () => call<unknown>("app_to_background"),
    appInBackground: () => call<unknown>("app_in_background"),
  },
  workspace: {
    appStartupInfo: () => call<StartupInfo>("app_startup_info"),
    workspaceOpen: (a: { paths: string[] }) => call<WorkspaceInfo>("workspace_open", a),
    workspaceClose: () => call<null>("workspace_close"),
    workspaceCurrent: () => call<WorkspaceInfo | null>("workspace_current"),
    workspaceSessionLoad: () => call<string | null>("workspace_session_load"),
    workspaceSessionSave: (a: { session: Id }) => call<null>("workspace_session_save", a),
    workspaceTrustGet: () => call<TrustInfo>("workspace_trust_get"),
    workspaceTrustSet: (a: { trusted: boolean }) => call<TrustInfo>("workspace_trust_set", a),
    recentList: () => call<RecentProject[]>("recent_list"),
    recentRemove: (a: { path: string }) => call<null>("recent_remove", a),
    recentPin: (a: { path: string; pinned: boolean }) => call<null>("recent_pin", a),
    fsListDir: (a: { path: string }) => call<DirEntry[]>("fs_list_dir", a),
    fsReadText: (a: { path: string }) => call<TextFile>("fs_read_text", a),
    fsStat: (a: { path: string }) => call<FileStat>("fs_stat", a),
    fsWriteText: (a: { path: string; content: string; encoding: string; expectedMtimeMs: number | null }) => call<FileStat>("fs_write_text", a),
    fsCreateFile: (a: { path: string }) => call<FileStat>("fs_create_file", a),
    fsCreateDir: (a: { path: string }) => call<FileStat>("fs_create_dir", a),
    fsRename: (a: { path: string; newName: string }) => call<string>("fs_rename", a),
    fsDelete: (a: { path: string; permanent: boolean }) => call<unknown>("fs_delete", a),
    fsCopyInto: (a: { path: string; destDir: string }) => call<string>("fs_copy_into", a),
    fsMoveInto: (a: { path: string; destDir: string }) => call<string>("fs_move_into", a),
    fsReveal: (a: { path: string }) => call<unknown>("fs_reveal", a),
    mediaUrl: (a: { path: string }) => call<string>("media_url", a),
    shellOpenExternal: (a: { url: string }) => call<null>("shell_open_external", a),
  },
  terminals: {
    terminalSpawn: (a: { shell: string | null; cwd: string | null; cols: number; rows: number; args?: string[] | null; env?: Record<string, string> | null; title?: string | null; observe: boolean }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("terminal_spawn", (ch) => ({ ...a, args: a.args ?? null, env: a.env ?? null, title: a.title ?? null, onEvent: ch }), newChannel(onEvent)),
    terminalAttach: (a: { id: Id }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("terminal_attach", (ch) => ({ ...a, onEvent: ch }), newChannel(onEvent)),
    terminalDetach: (a: { id: Id }) => call<unknown>("terminal_detach", a),
    terminalList: () => call<unknown>("terminal_list"),
    terminalSnapshot: (a: { id: Id }) => call<TerminalSnapshot>("terminal_snapshot", a),
    terminalWrite: (a: { id: Id; data: string }) => call<unknown>("terminal_write", a),
    terminalResize: (a: { id: Id; cols: number; rows: number }) => call<unknown>("terminal_resize", a),
    terminalKill: (a: { id: Id }) => call<unknown>("terminal_kill", a),
    terminalRemove: (a: { id: Id }) => call<unknown>("terminal_remove", a),
    terminalScreen: (a: { id: Id }) => call<unknown>("terminal_screen", a),
    terminalShells: () => call<unknown>("terminal_shells"),
    terminalDefaultShell: () => call<unknown>("terminal_default_shell"),
    envVar: (a: { name: string }) => call<string | null>("env_var", a),
  },
  agents: {
    agentsDetect: (a: { refresh: boolean }) => call<unknown>("agents_detect", a),
    agentLaunch: (a: { agentId: string; cwd: string | null; cols: number; rows: number; resume: boolean; profileId: number | null; task: string | null; mode: string | null; effort: string | null; model: string | null; conversationId: string | null; fork: boolean; worktreeId?: string | null }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("agent_launch", (ch) => ({ ...a, worktreeId: a.worktreeId ?? null, onEvent: ch }), newChannel(onEvent)),
  },
  chat: {
    agentChatStart: (a: { agentId: string; cwd: string; resume: boolean; profileId: string; task: string; mode: string; effort: string; model: string; conversationId: string; fork: boolean; worktreeId?: string | null }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("agent_chat_start", (ch) => ({ ...a, worktreeId: a.worktreeId ?? null, onEvent: ch }), batchChannel(onEvent)),
    agentChatAttach: (a: { id: Id }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("agent_chat_attach", (ch) => ({ ...a, onEvent: ch }), batchChannel(onEvent)),
    agentChatDetach: (a: { id: Id }) => call<unknown>("agent_chat_detach", a),
    agentChatSend: (a: { id: Id; text: string; images: unknown; documents: unknown }) => call<unknown>("agent_chat_send", a),
    agentChatAnswer: (a: { id: Id; requestId: string; allow: boolean; always: boolean; message: string | null }) => call<unknown>("agent_chat_answer", a),
    agentChatInterrupt: (a: { id: Id }) => call<unknown>("agent_chat_interrupt", a),
    agentChatClear: (a: { id: Id }) => call<unknown>("agent_chat_clear", a),
    agentChatSetModel: (a: { id: Id; model: string }) => call<unknown>("agent_chat_set_model", a),
    agentChatSetMode: (a: { id: Id; mode: string }) => call<unknown>("agent_chat_set_mode", a),
    agentChatSetEffort: (a: { id: Id; effort: string }) => call<unknown>("agent_chat_set_effort", a),
    agentChatStop: (a: { id: Id }) => call<unknown>("agent_chat_stop", a),
    agentChatRemove: (a: { id: Id }) => call<unknown>("agent_chat_remove", a),
    agentChatList: () => call<unknown>("agent_chat_list"),
    agentChatPending: (a: { id: Id }) => call<unknown>("agent_chat_pending", a),
    agentChatHistory: (a: { cwd: string; conversationId: string; beforeMs?: number | null; agentId?: string | null }) => call<unknown>("agent_chat_history", { ...a, beforeMs: a.beforeMs ?? null, agentId: a.agentId ?? null }),
    chatFilePut: (bytes: BodyInit, name: string) => callRaw("chat_file_put", bytes, { "x-zuvo-name": encodeURIComponent(name) }),
    chatFileFromPath: (a: { path: string }) => call<unknown>("chat_file_from_path", a),
    chatFileSaveText: (a: { name: string; text: string }) => call<unknown>("chat_file_save_text", a),
    chatRecentFiles: (a: { limit?: number | null } = {}) => call<unknown>("chat_recent_files", { ...a, limit: a.limit ?? null }),
  },
  git: {
    gitStatus: () => call<GitStatus[]>("git_status"),
    gitStage: (a: { paths: string[] }) => call<null>("git_stage", a),
    gitUnstage: (a: { paths: string[] }) => call<null>("git_unstage", a),
    gitDiscard: (a: { tracked: string[]; untracked: string[] }) => call<null>("git_discard", a),
    gitCommit: (a: { repoRoot: string; message: string; amend: boolean }) => call<string>("git_commit", a),
    gitShow: (a: { path: string; rev: string }) => call<string | null>("git_show", a),
    gitMergeSides: (a: { path: string }) => call<MergeSides>("git_merge_sides", a),
    gitLog: (a: { limit?: number | null; repoRoot?: string | null } = {}) => call<GitLogEntry[]>("git_log", { ...a, limit: a.limit ?? null, repoRoot: a.repoRoot ?? null }),
    gitInit: () => call<null>("git_init"),
    gitDiffText: (a: { staged: boolean; repoRoot?: string | null }) => call<DiffText>("git_diff_text", { ...a, repoRoot: a.repoRoot ?? null }),
    gitPush: (a: { repoRoot: string }) => call<string>("git_push", a),
    gitPull: (a: { repoRoot: string }) => call<string>("git_pull", a),
    githubConnection: () => call<GitHubConnection>("github_connection"),
    githubConnectStart: () => call<GitHubDeviceCode>("github_connect_start"),
    githubConnectWait: () => call<GitHubConnection>("github_connect_wait"),
    githubConnectCancel: () => call<null>("github_connect_cancel"),
    githubDisconnect: () => call<null>("github_disconnect"),
    githubRepos: () => call<GitHubRepo[]>("github_repos"),
    githubOverview: (a: { repoRoot: string }) => call<GitHubOverview | null>("github_overview", a),
  },
  worktrees: {
    worktreeCheck: () => call<WorktreeCheck>("worktree_check"),
    worktreeCreate: (a: { missionId: string | null; owner: string; objective: string | null; allowUncommitted: boolean }) => call<Worktree>("worktree_create", a),
    worktreeList: () => call<WorktreeInfo[]>("worktree_list"),
    worktreeMissions: () => call<WorktreeMissionInfo[]>("worktree_missions"),
    worktreeDiff: (a: { id: string }) => call<DiffText>("worktree_diff", a),
    worktreeFile: (a: { id: string; path: string }) => call<WorktreeFileVersions>("worktree_file", a),
    worktreeCollect: (a: { id: string }) => call<WorktreeSnapshot>("worktree_collect", a),
    worktreeConflicts: (a: { missionId: string }) => call<ConflictReport>("worktree_conflicts", a),
    worktreeIntegrate: (a: { missionId: string; ids: string[] }) => call<IntegrationOutcome>("worktree_integrate", a),
    worktreeVerify: (a: { target: "worktree" | "review"; id: string; command: string; timeoutSecs: number }) => call<Verification>("worktree_verify", a),
    worktreeRemove: (a: { id: string; force: boolean }) => call<WorktreeRemoval>("worktree_remove", a),
    worktreePrune: () => call<number>("worktree_prune"),
  },
  composer: {
    composerBind: (a: { target: Id; sessionId: number | null }) => call<unknown>("composer_bind", a),
    composerState: (a: { target: Id }) => call<unknown>("composer_state", a),
    paneStates: (a: { targets: string[] }) => call<unknown>("pane_states", a),
    composerSend: (a: { target: Id; text: string; force: boolean }) => call<unknown>("composer_send", a),
    composerQueue: (a: { target: Id; text: string; interrupt: boolean }) => call<unknown>("composer_queue", a),
    composerEdit: (a: { id: Id; text: string }) => call<unknown>("composer_edit", a),
    composerMove: (a: { id: Id; index: number }) => call<unknown>("composer_move", a),
    composerCancel: (a: { id: Id }) => call<unknown>("composer_cancel", a),
    composerPause: (a: { target: Id; paused: boolean }) => call<unknown>("composer_pause", a),
    composerInterrupt: (a: { target: Id }) => call<unknown>("composer_interrupt", a),
    kestrixStart: (a: { target: Id; text: string; config: unknown }) => call<unknown>("kestrix_start", a),
    kestrixState: (a: { target: Id }) => call<unknown>("kestrix_state", a),
    kestrixCancel: (a: { target: Id }) => call<unknown>("kestrix_cancel", a),
  },
  memory: {
    rosterList: () => call<AgentProfile[]>("roster_list"),
    rosterSave: (a: { teammate: TeammateInput }) => call<AgentProfile>("roster_save", a),
    rosterDelete: (a: { id: number }) => call<null>("roster_delete", a),
    rosterRuns: (a: { id: number; limit?: number | null }) => call<AgentRun[]>("roster_runs", a),
    memoryList: () => call<MemoryListing>("memory_list"),
    memoryAdd: (a: { scope: MemoryScope; scopeId: string | null; kind: MemoryKind; text: string }) => call<MemorySaved>("memory_add", a),
    memoryUpdate: (a: { id: number; kind: MemoryKind; text: string }) => call<MemorySaved>("memory_update", a),
    memorySetDisabled: (a: { id: number; disabled: boolean }) => call<null>("memory_set_disabled", a),
    memoryDelete: (a: { id: number }) => call<null>("memory_delete", a),
    memoryPreview: (a: { profileId?: number | null; missionId?: string | null } = {}) => call<MemoryPreview>("memory_preview", { ...a, profileId: a.profileId ?? null, missionId: a.missionId ?? null }),
  },
  missions: {
    vantorCreate: (a: { config: MissionConfig; plan: PlannedTask[] | null }) => call<Mission>("vantor_create", a),
    vantorList: () => call<MissionListItem[]>("vantor_list"),
    vantorView: (a: { id: string }) => call<MissionView>("vantor_view", a),
    vantorApprove: (a: { id: string; allowUncommitted: boolean }) => call<null>("vantor_approve", a),
    vantorSetPlan: (a: { id: string; plan: PlannedTask[] }) => call<null>("vantor_set_plan", a),
    vantorReplan: (a: { id: string }) => call<null>("vantor_replan", a),
    vantorCancel: (a: { id: string }) => call<null>("vantor_cancel", a),
    vantorResume: (a: { id: string }) => call<null>("vantor_resume", a),
    vantorDelete: (a: { id: string }) => call<null>("vantor_delete", a),
  },
  tools: {
    mcpServers: () => call<unknown>("mcp_servers"),
    mcpServerSave: (a: { input: unknown }) => call<unknown>("mcp_server_save", a),
    mcpServerRemove: (a: { id: string }) => call<unknown>("mcp_server_remove", a),
    mcpServerEnable: (a: { id: string; enabled: boolean }) => call<unknown>("mcp_server_enable", a),
    mcpServerStart: (a: { id: string }) => call<unknown>("mcp_server_start", a),
    mcpServerStop: (a: { id: string }) => call<unknown>("mcp_server_stop", a),
    mcpServerLog: (a: { id: string }) => call<unknown>("mcp_server_log", a),
    mcpTools: (a: { id: string }) => call<unknown>("mcp_tools", a),
    mcpCall: (a: { server: string; tool: string; arguments: unknown; actor: { kind: "user" } | { kind: "plugin"; id: string; command?: string | null } }) => call<unknown>("mcp_call", a),
    toolRules: () => call<unknown>("tool_rules"),
    toolRuleSet: (a: { pattern: string; decision: "allow" | "ask" | "deny" | null }) => call<unknown>("tool_rule_set", a),
    toolApprovalAnswer: (a: { id: number; answer: { allow: boolean; remember: boolean } }) => call<unknown>("tool_approval_answer", a),
  },
  browser: {
    browserOpen: (a: { pane: Id; profile?: string | null }) => call<unknown>("browser_open", { ...a, profile: a.profile ?? null }),
    browserClose: (a: { pane: Id }) => call<unknown>("browser_close", a),
    browserPlace: (a: { pane: Id; at: unknown }) => call<unknown>("browser_place", a),
    browserGo: (a: { pane: Id; action: string; url?: string | null }) => call<unknown>("browser_go", { ...a, url: a.url ?? null }),
    browserScreenshot: (a: { pane: Id }) => call<unknown>("browser_screenshot", a),
    browserStill: (a: { pane: Id }) => call<unknown>("browser_still", a),
    browserInsertText: (a: { pane: Id; text: string }) => call<unknown>("browser_insert_text", a),
    browserPressKey: (a: { pane: Id; key: string }) => call<unknown>("browser_press_key", a),
    browserFocus: (a: { pane: Id | null }) => call<unknown>("browser_focus", a),
    browserInspect: (a: { pane: Id }) => call<unknown>("browser_inspect", a),
    browserReset: (a: { keys: string[] }) => call<unknown>("browser_reset", a),
    browserAppKeys: (a: { keys: string[] }) => call<unknown>("browser_app_keys", a),
    previewSaveShot: (a: { data: string }) => call<unknown>("preview_save_shot", a),
    browserFrames: (a: { pane: Id }, onFrame: (frame: unknown) => void) => callWithChannel<unknown>("browser_frames", (ch) => ({ ...a, onEvent: ch }), newChannel(onFrame)),
    browserInput: (a: { pane: Id; events: unknown[] }) => call<unknown>("browser_input", a),
  },
  agentBrowser: {
    /** True when the answer reached the waiting request; false when it was answered already or gave up. */
    agentBrowserAnswer: (a: { ask: number } & AgentBrowserAnswer) =>
      call<boolean>("agent_browser_answer", { ask: a.ask, pane: a.pane ?? null, created: a.created ?? null, error: a.error ?? null }),
    agentBrowserPanes: () => call<AgentBrowserPane[]>("agent_browser_panes"),
    /** True when some agent uses the pane. */
    agentBrowserStop: (a: { pane: string; stopped: boolean }) => call<boolean>("agent_browser_stop", a),
  },
  search: {
    searchWorkspace: (a: { query: SearchQuery }) => call<SearchResult>("search_workspace", a),
    searchReplace: (a: { query: SearchQuery; replacement: string; paths: string[] }) => call<ReplaceResult>("search_replace", a),
    fsListFiles: (a: { limit: number }) => call<unknown>("fs_list_files", a),
    fsListFolders: () => call<unknown>("fs_list_folders"),
    bookmarkAdd: (a: { bookmark: unknown }) => call<Bookmark>("bookmark_add", a),
    bookmarkList: (a: { query: string; limit: number }) => call<Bookmark[]>("bookmark_list", a),
    bookmarkRename: (a: { id: Id; label: string }) => call<unknown>("bookmark_rename", a),
    bookmarkDelete: (a: { id: Id }) => call<unknown>("bookmark_delete", a),
    exportSave: (a: { defaultName: string; content: string }) => call<string | null>("export_save", a),
  },
  plugins: {
    pluginsList: () => call<unknown>("plugins_list"),
    pluginInstall: (a: { path: string }) => call<unknown>("plugin_install", a),
    pluginUninstall: (a: { id: string }) => call<unknown>("plugin_uninstall", a),
    pluginImage: (a: { id: string; path: string }) => call<unknown>("plugin_image", a),
    pluginPaneHtml: (a: { id: string; pane: string }) => call<unknown>("plugin_pane_html", a),
    skillsList: () => call<unknown>("skills_list"),
    skillInstall: (a: { path: string }) => call<unknown>("skill_install", a),
    skillRemove: (a: { dir: string }) => call<unknown>("skill_remove", a),
    skillsReveal: () => call<unknown>("skills_reveal"),
  },
  extensions: {
    extSearch: (a: { query: string; offset?: number; size?: number }) => call<RegistrySearchPage>("ext_search", { ...a, offset: a.offset ?? 0, size: a.size ?? 50 }),
    extDetails: (a: { id: string }) => call<ExtensionDetails>("ext_details", a),
    extInfo: (a: { ids: string[] }) => call<Array<RegistryItem | null>>("ext_info", a),
    extIcon: (a: { url: string }) => call<string>("ext_icon", a),
    extInstalled: () => call<InstalledExtension[]>("ext_installed"),
    extInstall: (a: { id: Id; version?: string | null }) => call<string[]>("ext_install", { ...a, version: a.version ?? null }),
    extUninstall: (a: { id: string }) => call<null>("ext_uninstall", a),
    extUpdates: () => call<ExtensionUpdate[]>("ext_updates"),
    extReadText: (a: { id: string; path: string }) => call<string>("ext_read_text", a),
    extReadDataUrl: (a: { id: string; path: string }) => call<string>("ext_read_data_url", a),
    extVscodeInstalled: () => call<[string, string][]>("ext_vscode_installed"),
  },
  exthost: {
    exthostNode: (a: { nodePath: string }) => call<unknown>("exthost_node", a),
    exthostPaths: () => call<unknown>("exthost_paths"),
    exthostStart: (a: { nodePath: string }, onEvent: (event: unknown) => void) => callWithChannel<unknown>("exthost_start", (ch) => ({ ...a, onEvent: ch }), batchChannel(onEvent)),
    exthostSend: (a: { generation: number; messages: unknown[] }) => call<unknown>("exthost_send", a),
    exthostStop: () => call<unknown>("exthost_stop"),
    exthostPageSet: (a: { handle: string; html: string; roots: string[] }) => call<unknown>("exthost_page_set", a),
    exthostPageRemove: (a: { handle: string }) => call<unknown>("exthost_page_remove", a),
    exthostSecretGet: (a: { extensionId: string; key: string }) => call<unknown>("exthost_secret_get", a),
    exthostSecretSet: (a: { extensionId: string; key: string; value: string }) => call<unknown>("exthost_secret_set", a),
    exthostSecretDelete: (a: { extensionId: string; key: string }) => call<unknown>("exthost_secret_delete", a),
    exthostImage: (a: { path: string }) => call<unknown>("exthost_image", a),
  },
  lsp: {
    servers: () => call<LspServer[]>("lsp_servers"),
    start: (a: { serverId: string; root: string }, onEvent: (event: LspEvent) => void) =>
      callWithChannel<LspStarted>("lsp_start", (ch) => ({ ...a, onEvent: ch }), new Channel<LspEvent>(onEvent)),
    send: (a: { session: number; message: string }) => call<null>("lsp_send", a),
    stop: (a: { session: number }) => call<null>("lsp_stop", a),
  },
  voice: {
    dictationInfo: () => call<unknown>("dictation_info"),
    dictationStart: () => call<unknown>("dictation_start"),
    dictationStop: () => call<unknown>("dictation_stop"),
    dictationToggle: () => call<unknown>("dictation_toggle"),
    dictationChord: (a: { down: boolean }) => call<unknown>("dictation_chord", a),
    dictationCancel: () => call<unknown>("dictation_cancel"),
    dictationMicrophones: () => call<string[]>("dictation_microphones"),
    dictationSetKey: (a: { key: string | null }) => call<unknown>("dictation_set_key", a),
    dictationImportTazuli: () => call<unknown>("dictation_import_tazuli"),
    dictationDictionary: () => call<unknown>("dictation_dictionary"),
    voiceReply: (a: { id: number; handled: boolean; said: string | null }) => call<boolean>("voice_reply", a),
    voiceInfo: () => call<unknown>("voice_info"),
    speechAvailable: () => call<unknown>("speech_available"),
    speechSay: (a: { text: string }) => call<unknown>("speech_say", a),
    speechStop: () => call<unknown>("speech_stop"),
  },
  updates: {
    updateStatus: () => call<unknown>("update_status"),
    updateCheck: () => call<unknown>("update_check"),
    updateInstall: () => call<unknown>("update_install"),
  },
};

export type Api = typeof api;
