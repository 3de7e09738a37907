import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { applyPreviewEvent, emptyReport, type PageReport } from "../../src/panes/browser/pageReport";
import { registerBrowserPaneOps, type BrowserPaneOps } from "../../src/panes/browser/browserPaneOps";
import { changesFiles, filesChanged, reloadWatchOf, startReloadWatch, turnFinished, RELOAD_DELAY_MS } from "../../src/panes/browser/reloadWatch";
import { pngSize, sendButtons, sendPageErrors, sendPageScreenshot } from "../../src/panes/browser/sendToAgent";
import { markTargetUsed, messageTargets, pickMessageTarget, registerMessageTarget, type MessageTarget, type TargetImage } from "../../src/panes/messageTargets";
import { closeContextMenu, menuStore } from "../../src/ui/contextMenu";
import { uiStore } from "../../src/ui/useUi";

const reports = new Map<string, PageReport>();
vi.mock("../../src/panes/browser/pageReports", () => ({ pageReportOf: (pane: string) => reports.get(pane) ?? emptyReport() }));

// A PNG's signature and IHDR header for 640×400, enough for the size read.
const PNG = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]),
  Buffer.from("IHDR"),
  Buffer.from([0, 0, 2, 0x80, 0, 0, 1, 0x90, 8, 6, 0, 0, 0]),
]).toString("base64");

const consoleError = (text: string) => ({ pane: "b1", method: "Runtime.consoleAPICalled", params: { type: "error", args: [{ type: "string", value: text }] } });

function reportWith(observed: boolean, errors: string[]): PageReport {
  let r = emptyReport();
  if (observed) r = applyPreviewEvent(r, { pane: "b1", session: "s1", method: "zuvo.attached", params: {} });
  for (const e of errors) r = applyPreviewEvent(r, consoleError(e));
  return r;
}

interface FakeTarget extends MessageTarget {
  sent: { text: string; images: TargetImage[] }[];
  attached: { image: TargetImage; path: string | null }[];
}

function fakeTarget(paneId: string, name: string, view: "terminal" | "chat", refusal: string | null = null, ahead = 0): FakeTarget {
  const target: FakeTarget = {
    paneId,
    name,
    view,
    sent: [],
    attached: [],
    turnsAhead: () => ahead,
    attachFile: async () => {},
    send: async (text, images) => {
      target.sent.push({ text, images });
      return refusal;
    },
    attach: async (image, path) => void target.attached.push({ image, path }),
  };
  return target;
}

function paneOps(overrides: Partial<BrowserPaneOps> = {}): BrowserPaneOps {
  return {
    paneId: "b1",
    url: () => "http://localhost:5173/",
    reloadPage: async () => undefined,
    navigate: () => undefined,
    open: () => false,
    autoReload: () => true,
    note: () => undefined,
    visible: () => true,
    sendErrors: async () => false,
    sendScreenshot: async () => false,
    ...overrides,
  };
}

const lastToast = () => uiStore.get().toasts.at(-1);
const cleanups: (() => void)[] = [];
const register = (t: MessageTarget) => cleanups.push(registerMessageTarget(t));
let bridge: FakeBridge;

beforeEach(() => {
  uiStore.update({ toasts: [] });
  reports.clear();
  bridge = installFakeBridge((command) => {
    if (command === "browser_screenshot") return PNG;
    if (command === "preview_save_shot") return "/work/site/.zuvo/previews/preview-1.png";
    return null;
  });
});

afterEach(() => {
  while (cleanups.length) cleanups.pop()!();
  closeContextMenu();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("message targets", () => {
  it("lists the most recently used first, then the newest registrations, and forgets only its own registration", () => {
    register(fakeTarget("a", "A", "terminal"));
    register(fakeTarget("b", "B", "chat"));
    register(fakeTarget("c", "C", "terminal"));
    expect(messageTargets().map((t) => t.paneId)).toEqual(["c", "b", "a"]);
    markTargetUsed("a");
    markTargetUsed("b");
    expect(messageTargets().map((t) => t.paneId)).toEqual(["b", "a", "c"]);
    // A pane that registered again is not removed by its older registration's cleanup.
    const stale = registerMessageTarget(fakeTarget("d", "D", "chat"));
    register(fakeTarget("d", "D again", "chat"));
    stale();
    expect(messageTargets().find((t) => t.paneId === "d")?.name).toBe("D again");
  });

  it("asks which agent in a menu below the click, naming terminal agents, and answers null when dismissed", async () => {
    const one = fakeTarget("a", "Claude Code", "terminal");
    const two = fakeTarget("b", "Codex", "chat");
    expect(await pickMessageTarget([one], { x: 5, y: 5 })).toBe(one);
    expect(menuStore.get().menu).toBeNull();

    const chosen = pickMessageTarget([one, two], { x: 100, y: 40 });
    const menu = menuStore.get().menu!;
    expect([menu.x, menu.y]).toEqual([100, 52]);
    const items = menu.items as { label: string; run: () => void }[];
    expect(items.map((i) => i.label)).toEqual(["Send to Claude Code (terminal)", "Send to Codex"]);
    // As the menu host does: close (which reports a dismissal), then run the item.
    closeContextMenu();
    items[1].run();
    expect(await chosen).toBe(two);

    const dismissed = pickMessageTarget([one, two], null);
    expect(menuStore.get().menu!.y).toBe(Math.round(window.innerHeight / 3));
    closeContextMenu();
    expect(await dismissed).toBeNull();
  });
});

describe("pngSize", () => {
  it.each([
    ["a PNG header", PNG, { width: 640, height: 400 }],
    ["a GIF", Buffer.from("GIF89a" + "x".repeat(30)).toString("base64"), null],
    ["too short", PNG.slice(0, 12), null],
    ["not base64", "!!!!", null],
  ])("%s", (_name, data, size) => {
    expect(pngSize(data)).toEqual(size);
  });
});

describe("send buttons", () => {
  it.each([
    [{ address: "", total: 3, sending: false }, true, true],
    [{ address: "http://a/", total: 0, sending: false }, true, false],
    [{ address: "http://a/", total: 2, sending: false }, false, false],
    [{ address: "http://a/", total: 2, sending: true }, true, true],
  ])("%o: errors disabled %s, screenshot disabled %s", (state, errors, screenshot) => {
    const buttons = sendButtons(state);
    expect(buttons.errors.disabled).toBe(errors);
    expect(buttons.screenshot.disabled).toBe(screenshot);
    expect(buttons.errors.title).toEqual(state.total ? expect.stringMatching(/^Send errors to agent: /) : "Send errors to agent (the page reports none)");
  });
});

describe("sendPageErrors", () => {
  it.each([
    ["an unfollowed page", reportWith(false, []), true, "ZUVOFORGE is not following this preview, so it has no errors to send."],
    ["a page without problems", reportWith(true, []), true, "The preview reports no errors, warnings or failed requests."],
    ["no agent open", reportWith(true, ["boom"]), false, "Open an agent (in the chat view or a terminal) to send it the preview."],
  ])("stops for %s", async (_name, report, withAgent, message) => {
    reports.set("b1", report);
    const target = fakeTarget("t", "Claude Code", "terminal");
    if (withAgent) register(target);
    expect(await sendPageErrors(paneOps(), null)).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "info", message });
    expect(target.sent).toEqual([]);
    expect(bridge.argsOf("browser_screenshot")).toEqual([]);
  });

  it("gives a terminal agent the saved screenshot's path in the message, and watches its turn", async () => {
    reports.set("b1", reportWith(true, ["boom"]));
    const target = fakeTarget("t", "Claude Code", "terminal", null, 2);
    register(target);
    expect(await sendPageErrors(paneOps(), null)).toBe(true);
    expect(bridge.argsOf("preview_save_shot")).toEqual([{ data: PNG }]);
    expect(target.sent).toHaveLength(1);
    expect(target.sent[0].images).toEqual([]);
    expect(target.sent[0].text.split("\n")[0]).toBe(
      "[Browser preview] http://localhost:5173/ reports 1 error. ZUVOFORGE read them from the page's DevTools; the image is a screenshot of the page as the preview shows it (640×400), saved at /work/site/.zuvo/previews/preview-1.png.",
    );
    expect(target.sent[0].text).toMatch(/The preview reloads by itself when your turn ends\.$/);
    expect(lastToast()).toMatchObject({ kind: "success", message: "1 error and a screenshot sent to Claude Code." });
    expect(reloadWatchOf("b1")).toMatchObject({ agent: "t", skip: 2, changed: false });
  });

  it("gives a chat agent the picture itself, and sends without one when the page gives none", async () => {
    reports.set("b1", reportWith(true, ["boom", "bang"]));
    const chat = fakeTarget("c", "Codex", "chat");
    register(chat);
    expect(await sendPageErrors(paneOps({ autoReload: () => false }), null)).toBe(true);
    expect(chat.sent[0].images).toEqual([{ mediaType: "image/png", data: PNG, name: "preview 640×400.png" }]);
    expect(chat.sent[0].text).not.toContain("saved at");
    expect(chat.sent[0].text).toMatch(/without these errors\.$/);
    expect(bridge.argsOf("preview_save_shot")).toEqual([]);

    installFakeBridge((command) => {
      if (command === "browser_screenshot") throw failure("NotFound", "no such pane: b1");
      return null;
    });
    expect(await sendPageErrors(paneOps(), null)).toBe(true);
    const toasts = uiStore.get().toasts.map((t) => [t.kind, t.message]);
    expect(toasts).toContainEqual(["warning", "The errors go without a screenshot: no such pane: b1"]);
    expect(toasts.at(-1)).toEqual(["success", "2 errors sent to Codex."]);
    expect(chat.sent[1].images).toEqual([]);
    expect(chat.sent[1].text).toContain("reports 2 errors. ZUVOFORGE read them from the page's DevTools.\n");
  });

  it("says so when the agent refuses, and keeps it out of the recent list", async () => {
    reports.set("b1", reportWith(true, ["boom"]));
    const busy = fakeTarget("x", "Busy agent", "terminal", "The agent is asking something in its terminal; answer it first (a permission question).");
    const other = fakeTarget("y", "Other", "chat");
    register(busy);
    register(other);
    markTargetUsed("y");
    const sending = sendPageErrors(paneOps(), { x: 10, y: 10 });
    await vi.waitFor(() => expect(menuStore.get().menu).not.toBeNull());
    const items = menuStore.get().menu!.items as { label: string; run: () => void }[];
    closeContextMenu();
    items.find((i) => i.label === "Send to Busy agent (terminal)")!.run();
    expect(await sending).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "warning", message: "Busy agent cannot take a message now: The agent is asking something in its terminal; answer it first (a permission question)." });
    expect(messageTargets()[0].paneId).toBe("y");
    expect(other.sent).toEqual([]);
  });
});

describe("sendPageScreenshot", () => {
  it("names the saved file in a terminal agent's input", async () => {
    const target = fakeTarget("t", "Claude Code", "terminal");
    register(target);
    expect(await sendPageScreenshot(paneOps(), null)).toBe(true);
    expect(target.attached).toEqual([{ image: { mediaType: "image/png", data: PNG, name: "preview 640×400.png" }, path: "/work/site/.zuvo/previews/preview-1.png" }]);
    expect(lastToast()).toMatchObject({ kind: "success", message: "Screenshot of http://localhost:5173/ (640×400) attached to Claude Code's next message." });
  });

  it.each([
    ["a pane without a page", paneOps({ url: () => "" }), "The Browser pane shows no page."],
    ["a pane that stays hidden", paneOps({ visible: () => false }), "The preview is not visible: show its pane to take a screenshot."],
  ])("fails for %s", async (_name, ops, message) => {
    vi.useFakeTimers();
    const target = fakeTarget("t", "Claude Code", "terminal");
    register(target);
    const sent = sendPageScreenshot(ops, null);
    await vi.advanceTimersByTimeAsync(1600);
    expect(await sent).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "error", message });
    expect(target.attached).toEqual([]);
  });
});

describe("reload after the agent's fix", () => {
  it.each([
    [{ paths: ["/w/src/app.ts"] }, true],
    [{ paths: ["/w/.zuvo/previews/p.png", "/w/.git/index"] }, false],
    [{ paths: ["/w/.gitignore"] }, true],
    [{ overflow: true }, true],
    [{ paths: [] }, false],
  ])("%o counts as a change: %s", (payload, expected) => {
    expect(changesFiles(payload)).toBe(expected);
  });

  it("reloads only after the turns queued before the message, and only when files changed", async () => {
    vi.useFakeTimers();
    const reloads: string[] = [];
    const notes: string[] = [];
    cleanups.push(registerBrowserPaneOps(paneOps({ paneId: "w1", reloadPage: async () => void reloads.push("w1"), note: (t) => notes.push(t) })));
    startReloadWatch("w1", "agent", "Claude Code", 2, Date.now());
    filesChanged({ paths: ["/w/src/a.ts"] });
    turnFinished("agent");
    turnFinished("other agent");
    filesChanged({ paths: ["/w/src/b.ts"] });
    turnFinished("agent");
    await vi.advanceTimersByTimeAsync(RELOAD_DELAY_MS * 2);
    expect(reloads).toEqual([]);
    expect(reloadWatchOf("w1")).toMatchObject({ skip: 0, changed: false });

    // The third turn changed nothing: noted, not reloaded.
    turnFinished("agent");
    await vi.advanceTimersByTimeAsync(RELOAD_DELAY_MS);
    expect(reloads).toEqual([]);
    expect(notes).toEqual(["Claude Code changed no files: not reloaded"]);
    expect(reloadWatchOf("w1")).toBeNull();

    startReloadWatch("w1", "agent", "Claude Code", 0, Date.now());
    filesChanged({ paths: ["/w/src/c.ts"] });
    turnFinished("agent");
    await vi.advanceTimersByTimeAsync(RELOAD_DELAY_MS);
    expect(reloads).toEqual(["w1"]);
    expect(notes.at(-1)).toBe("Reloaded after Claude Code's turn");
  });
});
