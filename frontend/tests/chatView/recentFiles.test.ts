import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { attachLatestDownload, attachLatestScreenshot, attachRecentFile, fileAge, isScreenshot, type RecentFile } from "../../src/chatView/recentFiles";
import { markTargetUsed, registerMessageTarget, type MessageTarget } from "../../src/panes/messageTargets";
import { menuStore } from "../../src/ui/contextMenu";
import { uiStore } from "../../src/ui/useUi";

const NOW = Date.UTC(2026, 11, 17, 12, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe("how old a file is", () => {
  it.each([
    [0, "just now"],
    [59 * SECOND, "just now"],
    [-5 * MINUTE, "just now"], // a clock running ahead of the file's
    [MINUTE, "1 min ago"],
    [59 * MINUTE + 59 * SECOND, "59 min ago"],
    [HOUR, "1 h ago"],
    [23 * HOUR + 59 * MINUTE, "23 h ago"],
    [DAY, "yesterday"],
    [2 * DAY - SECOND, "yesterday"],
    [2 * DAY, "2 days ago"],
    [14 * DAY - SECOND, "13 days ago"],
  ])("%i ms before now: %s", (age, text) => {
    expect(fileAge(NOW - age, NOW)).toBe(text);
  });

  it("gives the date from two weeks on", () => {
    for (const age of [14 * DAY, 400 * DAY]) {
      const text = fileAge(NOW - age, NOW);
      expect(text).not.toMatch(/ago|yesterday|now/);
      expect(text).toContain(String(new Date(NOW - age).getFullYear()));
    }
  });
});

describe("what counts as a screenshot", () => {
  it.each([
    ["Screenshots", "anything.png", true],
    ["Screenshots", "recording.webm", true],
    ["Pictures", "Screenshot from 2026-12-17 10-00-00.png", true],
    ["Pictures", "screenshot_20261217.png", true],
    ["Desktop", "SCREENSHOT.PNG", true],
    ["Desktop", "Snimka zaslona 2026-12-17.png", true],
    ["Pictures", "snimak zaslona (2).png", true],
    ["Downloads", "Screenshot from 2026-12-17.png", false],
    ["Documents", "screenshot.png", false],
    ["Pictures", "my screenshot.png", false],
    ["Pictures", "holiday.jpg", false],
    ["Desktop", "snimka.png", false],
  ])("%s/%s: %s", (folder, name, expected) => {
    expect(isScreenshot({ folder, name })).toBe(expected);
  });
});

interface FakeTarget extends MessageTarget {
  files: string[];
}

function fakeTarget(paneId: string, name: string, refusal: string | null = null): FakeTarget {
  const target: FakeTarget = {
    paneId, name, view: "chat", files: [],
    turnsAhead: () => 0,
    send: async () => null,
    attach: async () => {},
    attachFile: async (path) => {
      if (refusal) throw new Error(refusal);
      target.files.push(path);
    },
  };
  return target;
}

const file = (folder: string, name: string, age: number, size = 1536): RecentFile => ({ path: `/home/u/${folder}/${name}`, name, size, modifiedMs: NOW - age, folder });

const now = () => NOW;
const toasts = () => uiStore.get().toasts.map((t) => [t.kind, t.message]);
const cleanups: (() => void)[] = [];
let listed: RecentFile[] | (() => never) = [];
let bridge: FakeBridge;

beforeEach(() => {
  uiStore.update({ toasts: [], palette: null });
  listed = [];
  bridge = installFakeBridge((command) => {
    if (command !== "chat_recent_files") return null;
    return typeof listed === "function" ? listed() : listed;
  });
});

afterEach(() => {
  for (const undo of cleanups.splice(0)) undo();
});

function agents(...names: string[]): FakeTarget[] {
  const targets = names.map((name, i) => fakeTarget(`p${i}`, name));
  for (const t of targets) cleanups.push(registerMessageTarget(t));
  return targets;
}

describe("the latest download and screenshot", () => {
  it("takes the newest file of Downloads, passing newer files of other folders, to the agent used last", async () => {
    const [claude, codex] = agents("Claude Code", "Codex");
    markTargetUsed(codex.paneId);
    listed = [file("Desktop", "notes.md", MINUTE), file("Downloads", "report.pdf", 3 * MINUTE), file("Downloads", "old.zip", DAY)];
    await attachLatestDownload(now);
    expect(bridge.argsOf("chat_recent_files")).toEqual([{ limit: 200 }]);
    expect(codex.files).toEqual(["/home/u/Downloads/report.pdf"]);
    expect(claude.files).toEqual([]);
    expect(menuStore.get().menu).toBeNull();
    expect(toasts()).toEqual([["info", "report.pdf (Downloads, 3 min ago) goes to Codex with the next message."]]);
  });

  it("takes the newest screenshot, not a newer picture or a download named like one", async () => {
    const [claude] = agents("Claude Code");
    listed = [
      file("Downloads", "Screenshot.png", MINUTE),
      file("Pictures", "cat.jpg", 2 * MINUTE),
      file("Pictures", "Screenshot from 2026-12-16.png", DAY + HOUR),
      file("Screenshots", "older.png", 3 * DAY),
    ];
    await attachLatestScreenshot(now);
    expect(claude.files).toEqual(["/home/u/Pictures/Screenshot from 2026-12-16.png"]);
    expect(toasts()).toEqual([["info", "Screenshot from 2026-12-16.png (Pictures, yesterday) goes to Claude Code with the next message."]]);
  });

  it.each([
    ["download", attachLatestDownload, [file("Desktop", "a.txt", MINUTE)], "There is no file in Downloads."],
    ["screenshot", attachLatestScreenshot, [file("Downloads", "Screenshot.png", MINUTE), file("Pictures", "cat.jpg", HOUR)], "There is no screenshot in Pictures/Screenshots."],
    ["download in an empty list", attachLatestDownload, [], "There is no file in Downloads."],
  ])("says when there is no %s", async (_what, command, files, message) => {
    const [claude] = agents("Claude Code");
    listed = files;
    await command(now);
    expect(claude.files).toEqual([]);
    expect(toasts()).toEqual([["info", message]]);
  });
});

describe("Attach Recent File…", () => {
  it("lists the newest 50 with folder, age and size, and hands the chosen one over", async () => {
    const [claude] = agents("Claude Code");
    listed = [file("Downloads", "data.csv", 2 * HOUR, 1536), file("Documents", "plan.docx", 3 * DAY, 900), file("Screenshots", "shot.png", 20 * DAY, 3 * 1024 * 1024)];
    const done = attachRecentFile(now);
    await expect.poll(() => uiStore.get().palette?.pick).toBeTruthy();
    const picker = uiStore.get().palette!.pick!;
    expect(bridge.argsOf("chat_recent_files")).toEqual([{ limit: 50 }]);
    expect(picker.placeholder).toBe("Pick a file for the agent, newest first (or type part of its name)");
    expect(picker.items.map((i) => [i.label, i.detail])).toEqual([
      ["data.csv", "Downloads · 2 h ago · 1.5 KB"],
      ["plan.docx", "Documents · 3 days ago · 900 B"],
      ["shot.png", `Screenshots · ${new Date(NOW - 20 * DAY).toLocaleDateString()} · 3 MB`],
    ]);
    picker.resolve(picker.items[1]);
    await done;
    expect(claude.files).toEqual(["/home/u/Documents/plan.docx"]);
    expect(toasts()).toEqual([["info", "plan.docx (Documents, 3 days ago) goes to Claude Code with the next message."]]);
  });

  it("says there is nothing to pick from an empty list, and hands nothing over when dismissed", async () => {
    const [claude] = agents("Claude Code");
    await attachRecentFile(now);
    expect(uiStore.get().palette).toBeNull();
    expect(toasts()).toEqual([["info", "No files in Downloads, Desktop, Screenshots or Documents"]]);

    uiStore.update({ toasts: [] });
    listed = [file("Downloads", "data.csv", HOUR)];
    const done = attachRecentFile(now);
    await expect.poll(() => uiStore.get().palette?.pick).toBeTruthy();
    uiStore.get().palette!.pick!.resolve(null);
    await done;
    expect(claude.files).toEqual([]);
    expect(toasts()).toEqual([]);
  });
});

describe("when the file cannot go", () => {
  it.each([
    ["Attach Recent File…", attachRecentFile],
    ["Attach Latest Download", attachLatestDownload],
    ["Attach Latest Screenshot", attachLatestScreenshot],
  ])("%s without an agent asks for one before listing anything", async (_title, command) => {
    listed = [file("Downloads", "data.csv", HOUR)];
    await command(now);
    expect(bridge.argsOf("chat_recent_files")).toEqual([]);
    expect(toasts()).toEqual([["info", "Open an agent to send it files."]]);
  });

  it("says why the agent did not take it", async () => {
    cleanups.push(registerMessageTarget(fakeTarget("p9", "Claude Code", "At most 20 files go with one message")));
    listed = [file("Downloads", "data.csv", HOUR)];
    await attachLatestDownload(now);
    expect(toasts()).toEqual([["error", "data.csv was not attached: At most 20 files go with one message"]]);
  });

  it("says when the folders could not be listed", async () => {
    const [claude] = agents("Claude Code");
    listed = () => {
      throw failure("Internal", "background task failed: out of memory");
    };
    await attachLatestDownload(now);
    expect(claude.files).toEqual([]);
    expect(toasts()).toEqual([["error", "Could not list your recent files: background task failed: out of memory"]]);
  });
});
