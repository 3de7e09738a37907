import { whenText } from "../base/format";
import type { WorkbenchCommand } from "../commands/registry";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { NO_AGENT, sendFileToRecentAgent } from "../panes/fileToAgent";
import { messageTargets } from "../panes/messageTargets";
import { formatPdfSize } from "../panes/pdf/pdfFormat";
import { pick } from "../ui/dialogs";
import { notify } from "../ui/notify";

// The newest files of the user's own folders (downloads, desktop, screenshots, documents), handed
// to the agent used last: picked from a list, or the latest download or screenshot at once.

export interface RecentFile {
  path: string;
  name: string;
  size: number;
  modifiedMs: number;
  /** The label of the folder it lies in: "Downloads", "Desktop", "Screenshots", … */
  folder: string;
}

const PICKED = 50;
// The latest download or screenshot is looked for among this many; older ones are not "latest".
const SEARCHED = 200;
const DAY_MS = 24 * 60 * 60 * 1000;

/** "just now", "{n} min ago", "{n} h ago", "yesterday", "{n} days ago" within two weeks, else the date. */
export function fileAge(ms: number, now: number): string {
  const days = Math.floor((now - ms) / DAY_MS);
  if (days < 1) return whenText(ms, now);
  if (days < 2) return "yesterday";
  if (days < 14) return `${days} days ago`;
  return new Date(ms).toLocaleDateString();
}

const SCREENSHOT_NAME = /^(screenshot|snimka zaslona|snimak zaslona)/i;

/** Everything in the screenshots folder, and pictures or desktop files named as screenshot tools name them. */
export function isScreenshot(file: Pick<RecentFile, "name" | "folder">): boolean {
  if (file.folder === "Screenshots") return true;
  return (file.folder === "Pictures" || file.folder === "Desktop") && SCREENSHOT_NAME.test(file.name);
}

function recentFile(value: unknown): RecentFile | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.path !== "string" || typeof v.name !== "string" || typeof v.folder !== "string") return null;
  if (typeof v.size !== "number" || typeof v.modifiedMs !== "number") return null;
  return { path: v.path, name: v.name, size: v.size, modifiedMs: v.modifiedMs, folder: v.folder };
}

/** Newest first; null once it was said why there is no list (no agent to take a file, or a failure). */
async function listForAgent(limit: number): Promise<RecentFile[] | null> {
  if (messageTargets().length === 0) {
    notify("info", NO_AGENT);
    return null;
  }
  try {
    const answer = await api.chat.chatRecentFiles({ limit });
    return (Array.isArray(answer) ? answer : []).map(recentFile).filter((f): f is RecentFile => f !== null);
  } catch (error) {
    notify("error", `Could not list your recent files: ${errorMessage(error)}`);
    return null;
  }
}

function handOver(file: RecentFile, now: number): Promise<void> {
  return sendFileToRecentAgent(file.path, (agent) => `${file.name} (${file.folder}, ${fileAge(file.modifiedMs, now)}) goes to ${agent} with the next message.`);
}

async function attachFirst(limit: number, which: (files: RecentFile[]) => RecentFile | undefined, none: string, now: () => number): Promise<void> {
  const files = await listForAgent(limit);
  if (!files) return;
  const file = which(files);
  if (!file) return void notify("info", none);
  await handOver(file, now());
}

export async function attachRecentFile(now: () => number = Date.now): Promise<void> {
  const files = await listForAgent(PICKED);
  if (!files) return;
  if (files.length === 0) return void notify("info", "No files in Downloads, Desktop, Screenshots or Documents");
  const at = now();
  const items = files.map((f) => ({ id: f.path, label: f.name, detail: `${f.folder} · ${fileAge(f.modifiedMs, at)} · ${formatPdfSize(f.size)}` }));
  const chosen = await pick(items, "Pick a file for the agent, newest first (or type part of its name)");
  const file = chosen && files.find((f) => f.path === chosen.id);
  if (file) await handOver(file, now());
}

export function attachLatestDownload(now: () => number = Date.now): Promise<void> {
  return attachFirst(SEARCHED, (files) => files.find((f) => f.folder === "Downloads"), "There is no file in Downloads.", now);
}

export function attachLatestScreenshot(now: () => number = Date.now): Promise<void> {
  return attachFirst(SEARCHED, (files) => files.find(isScreenshot), "There is no screenshot in Pictures/Screenshots.", now);
}

export function recentFileCommands(): WorkbenchCommand[] {
  return [
    { id: "zuvo.chat.attachLatestDownload", title: "Attach Latest Download", category: "Agents", run: () => attachLatestDownload() },
    { id: "zuvo.chat.attachLatestScreenshot", title: "Attach Latest Screenshot", category: "Agents", run: () => attachLatestScreenshot() },
    { id: "zuvo.chat.attachRecentFile", title: "Attach Recent File…", category: "Agents", run: () => attachRecentFile() },
  ];
}
