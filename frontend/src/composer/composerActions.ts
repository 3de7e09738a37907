import { baseName } from "../base/pathKeys";
import { api } from "../ipc/api";
import type { ScreenState } from "../ipc/composerTypes";
import { openDialog } from "../ipc/framework";
import type { ComposerAction, PickerItem } from "./actionsMenu";
import { diffChip, pathText, terminalChip, type ChipContent, type ContextChip } from "./contextChips";
import type { ExportFormat } from "./conversationExport";
import { skillActions } from "./skillSource";

// The actions the composer carries itself: context for the message, its history and export, the
// queue, the interrupt and verified runs. The pane adds the ones that need its terminal or launcher.

export interface OtherSession {
  id: number;
  title: string;
  running: boolean;
}

export interface ComposerActionContext {
  folder: string | null;
  chips: readonly ContextChip[];
  addChip: (chip: ChipContent) => void;
  clearChips: () => void;
  /** The composer's notice line. */
  say: (text: string) => void;
  otherSessions: () => OtherSession[];
  historyShown: boolean;
  toggleHistory: () => void;
  exportAs: (format: ExportFormat) => unknown;
  live: boolean;
  screen: ScreenState | null;
  paused: boolean;
  setPaused: (paused: boolean) => unknown;
  interrupt: () => unknown;
  /** KESTRIX is on for the pane. */
  kestrix: boolean;
  toggleKestrix: () => void;
  openKestrixSettings: () => void;
  runActive: boolean;
  cancelRun: () => unknown;
  /** Opens the running agents list; null when the pane gives the composer none. */
  openAgents: (() => void) | null;
}

const FILE_LIMIT = 50000;
const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "webp"];
const NO_FOLDER = "Open a folder first";

const single = (chosen: string | string[] | null) => (Array.isArray(chosen) ? (chosen[0] ?? null) : chosen);

export function composerActions(ctx: ComposerActionContext): ComposerAction[] {
  const noFolder = ctx.folder === null ? NO_FOLDER : null;
  const fileChip = (kind: "file" | "image", path: string) => ctx.addChip({ kind, label: baseName(path), text: pathText(path, ctx.folder) });
  const addDiff = async (staged: boolean) => {
    const diff = await api.git.gitDiffText({ staged });
    if (diff.text.trim() === "") return ctx.say(staged ? "Nothing is staged." : "The working tree has no changes.");
    ctx.addChip(diffChip(diff, staged));
  };
  const others = ctx.otherSessions();
  return [
    {
      id: "mention-file",
      category: "Context",
      label: "Mention project file…",
      hint: "inserts @path; the agent reads the file itself",
      disabled: noFolder,
      picker: {
        placeholder: "Find a file in the workspace",
        items: async () => {
          const listed = (await api.search.fsListFiles({ limit: FILE_LIMIT })) as { files: string[] };
          const root = ctx.folder?.replace(/\/+$/, "") ?? "";
          return listed.files.map((path) => ({ id: path, label: path.startsWith(`${root}/`) ? path.slice(root.length + 1) : path }));
        },
        choose: (item: PickerItem) => fileChip("file", item.id),
      },
    },
    {
      id: "attach-file",
      category: "Context",
      label: "Attach file…",
      hint: "a path the agent can open",
      run: async () => {
        const path = single(await openDialog({ title: "Attach file", defaultPath: ctx.folder ?? undefined }));
        if (path) fileChip("file", path);
      },
    },
    {
      id: "attach-image",
      category: "Context",
      label: "Attach image…",
      hint: "the agent opens the image itself; it needs a model that reads images",
      run: async () => {
        const path = single(await openDialog({ title: "Attach image", filters: [{ name: "Images", extensions: IMAGE_EXTENSIONS }] }));
        if (path) fileChip("image", path);
      },
    },
    {
      id: "add-folder",
      category: "Context",
      label: "Add folder context…",
      disabled: noFolder,
      run: async () => {
        const path = single(await openDialog({ title: "Add folder", directory: true, defaultPath: ctx.folder ?? undefined }));
        if (path) ctx.addChip({ kind: "folder", label: `${baseName(path)}/`, text: pathText(path, ctx.folder, true) });
      },
    },
    { id: "git-diff", category: "Context", label: "Add git diff", hint: "pasted into the message (up to 60 KB)", disabled: noFolder, run: () => addDiff(false) },
    { id: "git-diff-staged", category: "Context", label: "Add staged git diff", hint: "pasted into the message (up to 60 KB)", disabled: noFolder, run: () => addDiff(true) },
    {
      id: "terminal-output",
      category: "Context",
      label: "Add terminal output…",
      hint: "what another session's terminal shows now",
      disabled: others.length === 0 ? "No other sessions" : null,
      picker: {
        placeholder: "Pick a session",
        items: async () => others.map((s) => ({ id: String(s.id), label: s.title, detail: `#${s.id} · ${s.running ? "running" : "exited"}` })),
        choose: async (item: PickerItem) => {
          const lines = (await api.terminals.terminalScreen({ id: Number(item.id) })) as string[];
          ctx.addChip(terminalChip(item.label, lines));
        },
      },
    },
    { id: "remove-context", category: "Context", label: "Remove all attached context", disabled: ctx.chips.length === 0 ? "Nothing attached" : null, run: ctx.clearChips },
    ...skillActions(ctx.chips, ctx.addChip),
    {
      id: "history",
      category: "Conversation",
      label: ctx.historyShown ? "Hide message history" : "Show message history",
      hint: "sent and cancelled messages",
      run: ctx.toggleHistory,
    },
    { id: "export-md", category: "Conversation", label: "Export conversation as Markdown…", run: () => ctx.exportAs("md") },
    { id: "export-json", category: "Conversation", label: "Export conversation as JSON…", run: () => ctx.exportAs("json") },
    { id: "export-txt", category: "Conversation", label: "Export conversation as text…", run: () => ctx.exportAs("txt") },
    { id: "pause-queue", category: "Execution", label: ctx.paused ? "Resume message queue" : "Pause message queue", run: () => ctx.setPaused(!ctx.paused) },
    {
      id: "interrupt",
      category: "Execution",
      label: "Interrupt current work (Esc)",
      disabled: ctx.live && ctx.screen === "busy" ? null : "The agent is not working",
      run: ctx.interrupt,
    },
    {
      id: "kestrix-toggle",
      category: "Execution",
      label: ctx.kestrix ? "Turn KESTRIX off" : "Turn KESTRIX on",
      hint: "verified execution: tests run by ZUVO, bounded corrections",
      run: ctx.toggleKestrix,
    },
    { id: "kestrix-settings", category: "Execution", label: "KESTRIX settings…", run: ctx.openKestrixSettings },
    { id: "kestrix-cancel", category: "Execution", label: "Cancel the KESTRIX run", disabled: ctx.runActive ? null : "No active run", run: ctx.cancelRun },
    ...(ctx.openAgents ? [{ id: "active-agents", category: "Agents" as const, label: "View active agents", run: ctx.openAgents }] : []),
  ];
}
