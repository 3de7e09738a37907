import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocModel, ModelFactory } from "../../src/documents/docModel";

// The document registry against a fake disk: writes wait until the test lets them finish, so the
// order of saves, edits and disk changes can be played out exactly.

class FakeModel implements DocModel {
  private version = 1;
  private eol: "LF" | "CRLF";
  private lines: string[];
  private listeners = new Set<() => void>();
  private disposed = false;
  readonly uri: { toString(): string };
  constructor(path: string, text: string, eol: "LF" | "CRLF") {
    this.uri = { toString: () => `file://${path}` };
    this.eol = eol;
    this.lines = text.split(/\r?\n/);
  }
  getValue() { return this.lines.join(this.getEOL()); }
  getAlternativeVersionId() { return this.version; }
  getEOL() { return this.eol === "CRLF" ? "\r\n" : "\n"; }
  setEOL(eol: "LF" | "CRLF") { this.eol = eol; this.changed(); }
  getLineCount() { return this.lines.length; }
  getLineContent(line: number) { return this.lines[line - 1]; }
  getFullModelRange() { return { startLineNumber: 1, startColumn: 1, endLineNumber: this.lines.length, endColumn: this.lines[this.lines.length - 1].length + 1 }; }
  applyEdits(edits: { range: { startLineNumber: number; startColumn: number; endLineNumber: number; endColumn: number }; text: string }[]) {
    for (const e of [...edits].reverse()) {
      const before = this.lines.slice(0, e.range.startLineNumber - 1);
      const head = this.lines[e.range.startLineNumber - 1].slice(0, e.range.startColumn - 1);
      const tail = this.lines[e.range.endLineNumber - 1].slice(e.range.endColumn - 1);
      const after = this.lines.slice(e.range.endLineNumber);
      this.lines = [...before, ...(head + e.text + tail).split(/\r?\n/), ...after];
    }
    this.changed();
  }
  /** What the user types. */
  type(text: string) { this.applyEdits([{ range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 1 }, text }]); }
  onDidChangeContent(listener: () => void) { this.listeners.add(listener); return { dispose: () => this.listeners.delete(listener) }; }
  isDisposed() { return this.disposed; }
  dispose() { this.disposed = true; }
  private changed() { this.version++; for (const l of [...this.listeners]) l(); }
}

interface Disk {
  files: Map<string, { content: string; mtimeMs: number }>;
  writes: { content: string; expectedMtimeMs: number | null; encoding: string }[];
  holdWrites: boolean;
  release: () => void;
  inflight: number;
  maxInflight: number;
  stats: number;
  reads: number;
}

async function setup(settings: Record<string, string | number | boolean> = {}) {
  vi.resetModules();
  (window as unknown as Record<string, unknown>).__ZUVO_INVOKE_KEY__ = "k";
  const waiting: (() => void)[] = [];
  const disk: Disk = {
    files: new Map(),
    writes: [],
    holdWrites: true,
    release: () => waiting.splice(0).forEach((w) => w()),
    inflight: 0,
    maxInflight: 0,
    stats: 0,
    reads: 0,
  };
  let clock = 1000;
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const command = decodeURIComponent(url.slice("/ipc/".length));
    const args = JSON.parse(String(init.body)) as Record<string, unknown>;
    const ok = (v: unknown) => new Response(JSON.stringify(v), { status: 200 });
    const fail = (kind: string, message: string) => new Response(JSON.stringify({ kind, message }), { status: 400 });
    const path = String(args.path);
    const file = disk.files.get(path);
    switch (command) {
      case "fs_read_text":
        disk.reads++;
        return file ? ok({ content: file.content, encoding: "utf16le", eol: file.content.includes("\r\n") ? "crlf" : "lf", size: 1, mtimeMs: file.mtimeMs }) : fail("NotFound", "not found");
      case "fs_stat":
        disk.stats++;
        return file ? ok({ path, kind: "file", size: 1, mtimeMs: file.mtimeMs, readonly: false }) : fail("NotFound", "not found");
      case "fs_write_text": {
        disk.inflight++;
        disk.maxInflight = Math.max(disk.maxInflight, disk.inflight);
        if (disk.holdWrites) await new Promise<void>((resolve) => waiting.push(resolve));
        disk.inflight--;
        disk.writes.push({ content: String(args.content), expectedMtimeMs: args.expectedMtimeMs as number | null, encoding: String(args.encoding) });
        const current = disk.files.get(path);
        if (args.expectedMtimeMs !== null && current && current.mtimeMs !== args.expectedMtimeMs) return fail("Conflict", `file changed on disk since it was loaded: ${path}`);
        clock += 10;
        disk.files.set(path, { content: String(args.content), mtimeMs: clock });
        return ok({ path, kind: "file", size: 1, mtimeMs: clock, readonly: false });
      }
      default:
        return ok(null);
    }
  });
  const { settingsStore } = await import("../../src/settings/useSettings");
  settingsStore.set({ ...settingsStore.get(), effective: { ...settingsStore.get().effective, ...settings } });
  const registry = await import("../../src/documents/registry");
  const factory: ModelFactory = { create: (path, text, eol) => new FakeModel(path, text, eol) };
  registry.setModelFactory(factory);
  const { docStates } = await import("../../src/documents/docState");
  const { uiStore } = await import("../../src/ui/useUi");
  const flush = async () => {
    for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
  };
  return { registry, disk, docStates, uiStore, flush };
}

beforeEach(() => vi.useRealTimers());
afterEach(() => vi.unstubAllGlobals());

// The first case also pays for loading the modules, which takes seconds on a busy machine.
describe("the save chain", { timeout: 30_000 }, () => {
  it("never overlaps writes; edits made during a write stay dirty and go with the next save", async () => {
    const { registry, disk, docStates, flush } = await setup();
    disk.files.set("/w/a.txt", { content: "one\r\ntwo", mtimeMs: 500 });
    const doc = await registry.openDoc("/w/a.txt");
    const model = doc.model as FakeModel;
    model.type("A");
    const first = registry.saveDoc(doc);
    await flush();
    model.type("B");
    const second = registry.saveDoc(doc);
    await flush();
    expect(disk.inflight).toBe(1);
    disk.release();
    expect(await first).toBe(true);
    expect(registry.isDirty(doc)).toBe(true);
    expect(docStates.get().docs["/w/a.txt"].dirty).toBe(true);
    await flush();
    disk.release();
    expect(await second).toBe(true);
    expect(disk.maxInflight).toBe(1);
    expect(disk.writes.map((w) => w.content)).toEqual(["Aone\r\ntwo", "BAone\r\ntwo"]);
    // The second write expects the time the first one answered, and the encoding is kept.
    expect(disk.writes[0].expectedMtimeMs).toBe(500);
    expect(disk.writes[1].expectedMtimeMs).toBe(1010);
    expect(disk.writes.every((w) => w.encoding === "utf16le")).toBe(true);
    expect(registry.isDirty(doc)).toBe(false);
    expect(docStates.get().docs["/w/a.txt"]).toEqual({ dirty: false, conflict: "none" });
  });

  it("checks the disk again after a save when a change arrived during it, and reloads a clean document that changed", async () => {
    const { registry, disk, flush } = await setup();
    disk.files.set("/w/b.txt", { content: "x", mtimeMs: 500 });
    const doc = await registry.openDoc("/w/b.txt");
    (doc.model as FakeModel).type("y");
    const saving = registry.saveDoc(doc);
    await flush();
    await registry.handleDiskChange("/w/b.txt");
    expect(disk.stats).toBe(0);
    disk.release();
    await saving;
    await flush();
    expect(disk.stats).toBe(1);
    expect(registry.isDirty(doc)).toBe(false);

    disk.files.set("/w/b.txt", { content: "from outside", mtimeMs: 9000 });
    await registry.handleDiskChange("/w/b.txt");
    await flush();
    expect(doc.model.getValue()).toBe("from outside");
    expect(registry.isDirty(doc)).toBe(false);
  });

  it("keeps unsaved edits on a disk change, and a silent save then pauses with one warning", async () => {
    const { registry, disk, docStates, uiStore, flush } = await setup();
    disk.holdWrites = false;
    disk.files.set("/w/c.txt", { content: "base", mtimeMs: 500 });
    const doc = await registry.openDoc("/w/c.txt");
    (doc.model as FakeModel).type("mine ");
    disk.files.set("/w/c.txt", { content: "theirs", mtimeMs: 700 });
    await registry.handleDiskChange("/w/c.txt");
    expect(docStates.get().docs["/w/c.txt"].conflict).toBe("changed");
    expect(doc.model.getValue()).toBe("mine base");
    expect(await registry.saveDoc(doc, { silent: true })).toBe(false);
    await flush();
    expect(disk.files.get("/w/c.txt")!.content).toBe("theirs");
    expect(uiStore.get().toasts.map((t) => t.message)).toEqual(["c.txt changed on disk. Auto save paused for this file."]);
    expect(await registry.saveDoc(doc, { force: true })).toBe(true);
    expect(disk.files.get("/w/c.txt")!.content).toBe("mine base");
    expect(docStates.get().docs["/w/c.txt"].conflict).toBe("none");
  });

  it("auto-saves after the delay, and a deleted file is saved again without a check", async () => {
    const { registry, disk, docStates, flush } = await setup({ "files.autoSave": "afterDelay", "files.autoSaveDelay": 100 });
    disk.holdWrites = false;
    disk.files.set("/w/d.txt", { content: "d", mtimeMs: 500 });
    const doc = await registry.openDoc("/w/d.txt");
    vi.useFakeTimers();
    // Each edit starts the delay again; the save goes once the typing has paused for all of it.
    (doc.model as FakeModel).type("1");
    await vi.advanceTimersByTimeAsync(60);
    (doc.model as FakeModel).type("2");
    await vi.advanceTimersByTimeAsync(99);
    expect(disk.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await flush();
    expect(disk.writes.map((w) => w.content)).toEqual(["21d"]);
    expect(registry.isDirty(doc)).toBe(false);
    disk.files.delete("/w/d.txt");
    await registry.handleDiskChange("/w/d.txt");
    expect(docStates.get().docs["/w/d.txt"].conflict).toBe("deleted");
    expect(await registry.saveDoc(doc)).toBe(true);
    expect(disk.writes[1].expectedMtimeMs).toBeNull();
    expect(disk.files.get("/w/d.txt")!.content).toBe("21d");
  });

  it("moves a dirty document to its new path with its edits", async () => {
    const { registry, disk, docStates } = await setup();
    disk.files.set("/w/dir/e.txt", { content: "e", mtimeMs: 500 });
    const doc = await registry.openDoc("/w/dir/e.txt");
    (doc.model as FakeModel).type("edit ");
    const moved = (await registry.renameDoc("/w/dir/e.txt", "/w/other/e.txt"))!;
    expect(registry.getDoc("/w/dir/e.txt")).toBeUndefined();
    expect(moved.model.getValue()).toBe("edit e");
    expect(registry.isDirty(moved)).toBe(true);
    expect(docStates.get().docs["/w/other/e.txt"].dirty).toBe(true);
    expect(doc.model.isDisposed()).toBe(true);
  });

  it("takes over a read started before the editor asks, unless the file changed on disk since", async () => {
    const { registry, disk, flush } = await setup();
    disk.files.set("/w/a.txt", { content: "first", mtimeMs: 500 });
    disk.files.set("/w/b.txt", { content: "first", mtimeMs: 500 });
    registry.readAhead("/w/a.txt");
    registry.readAhead("/w/b.txt");
    registry.readAhead("/w/a.txt");
    await flush();
    expect(disk.reads).toBe(2);
    disk.files.set("/w/b.txt", { content: "second", mtimeMs: 600 });
    registry.forgetEarlyReads(["/w/b.txt"]);
    const a = await registry.openDoc("/w/a.txt");
    const b = await registry.openDoc("/w/b.txt");
    expect(disk.reads).toBe(3);
    expect([a.model.getValue(), a.mtimeMs]).toEqual(["first", 500]);
    expect([b.model.getValue(), b.mtimeMs]).toEqual(["second", 600]);
    // An open document is never read ahead again.
    registry.readAhead("/w/a.txt");
    expect(disk.reads).toBe(3);
  });
});
