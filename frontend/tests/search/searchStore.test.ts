import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({
  queries: [] as unknown[],
  replaces: [] as { paths: string[]; replacement: string }[],
  resolvers: [] as ((value: unknown) => void)[],
}));
vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const search = {
    searchWorkspace: ({ query }: { query: unknown }) => {
      calls.queries.push(query);
      return new Promise((resolve) => calls.resolvers.push(resolve));
    },
    searchReplace: async (a: { paths: string[]; replacement: string }) => {
      calls.replaces.push(a);
      return { filesChanged: a.paths.length - 1, replacements: 4, failed: [[a.paths[0], "file changed on disk since it was loaded: x"]] };
    },
  };
  return { api: new Proxy({}, { get: (_, group) => (group === "search" ? search : new Proxy({}, { get: () => pending })) }), call: pending };
});
const dirty = vi.hoisted(() => new Set<string>());
vi.mock("../../src/documents/registry", () => ({
  getDoc: (path: string) => (dirty.has(path) ? { path } : undefined),
  isDirty: () => true,
}));
vi.mock("../../src/git/gitStore", () => ({ refreshGit: async () => undefined }));
const dialogs = vi.hoisted(() => ({ asked: [] as string[] }));
vi.mock("../../src/ui/dialogs", () => ({
  confirm: async (_title: string, message: string) => {
    dialogs.asked.push(message);
    return true;
  },
}));
const toasts = vi.hoisted(() => [] as [string, string][]);
vi.mock("../../src/ui/notify", () => ({ notify: (kind: string, message: string) => toasts.push([kind, message]) }));

import { settingsStore } from "../../src/settings/useSettings";
import { confirmText, replaceInFiles } from "../../src/search/replace";
import { DEBOUNCE_MS, clear, run, searchStore, setQuery, splitGlobs, toQuery } from "../../src/search/searchStore";

function setExcludeSetting(value: string): void {
  settingsStore.set({ ...settingsStore.get(), effective: { ...settingsStore.get().effective, "search.exclude": value } });
}

const result = (paths: string[], truncated = false) => ({
  files: paths.map((path) => ({ path, matches: [{ line: 1, column: 1, length: 1, preview: "a", previewStart: 0 }] })),
  totalMatches: paths.length,
  filesSearched: paths.length,
  truncated,
  durationMs: 3,
});

describe("the search store", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    calls.queries.length = 0;
    calls.resolvers.length = 0;
    clear();
    setExcludeSetting("");
  });
  afterEach(() => vi.useRealTimers());

  it("splits glob fields and appends search.exclude", () => {
    expect(splitGlobs(" src/**, docs/*.md ,, ")).toEqual(["src/**", "docs/*.md"]);
    setExcludeSetting("dist, out/**");
    const query = toQuery({ ...searchStore.get().form, pattern: "x", include: "src/**, docs/*.md", exclude: "*.test.ts" });
    expect(query).toEqual({ pattern: "x", isRegex: false, caseSensitive: false, wholeWord: false, include: ["src/**", "docs/*.md"], exclude: ["*.test.ts", "dist", "out/**"], maxResults: 20000 });
  });

  it("sends one search 350 ms after the last change, not for the replacement", () => {
    for (const pattern of ["f", "fo", "foo"]) {
      setQuery({ pattern });
      vi.advanceTimersByTime(DEBOUNCE_MS - 1);
    }
    expect(calls.queries).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(calls.queries).toHaveLength(1);
    expect((calls.queries[0] as { pattern: string }).pattern).toBe("foo");
    setQuery({ replacement: "bar" });
    vi.advanceTimersByTime(DEBOUNCE_MS * 2);
    expect(calls.queries).toHaveLength(1);
    setQuery({ wholeWord: true });
    vi.advanceTimersByTime(DEBOUNCE_MS);
    expect(calls.queries).toHaveLength(2);
  });

  it("takes only the latest answer and clears without a request", async () => {
    setQuery({ pattern: "a" });
    const first = run();
    setQuery({ pattern: "ab" });
    const second = run();
    calls.resolvers[1](result(["/w/new.ts"]));
    await second;
    calls.resolvers[0](result(["/w/old.ts"]));
    await first;
    expect(searchStore.get().results?.files.map((f) => f.path)).toEqual(["/w/new.ts"]);
    const before = calls.queries.length;
    setQuery({ pattern: "" });
    vi.advanceTimersByTime(DEBOUNCE_MS);
    await Promise.resolve();
    expect(calls.queries).toHaveLength(before);
    expect(searchStore.get().results).toBeNull();
  });

  it("opens the filters for a non-empty include", () => {
    setQuery({ showFilters: false });
    setQuery({ include: "src/**" });
    expect(searchStore.get().form.showFilters).toBe(true);
  });
});

describe("replacing", () => {
  it("skips dirty files, says so, and reports each failed file", async () => {
    const paths = ["/w/a.ts", "/w/b.ts", "/w/c.ts", "/w/d.ts", "/w/e.ts"];
    dirty.clear();
    for (const p of paths.slice(0, 3)) dirty.add(p);
    searchStore.update({ results: result(paths, true), form: { ...searchStore.get().form, pattern: "a", replacement: "b" } });
    await replaceInFiles(paths);
    expect(calls.replaces.at(-1)?.paths).toEqual(["/w/d.ts", "/w/e.ts"]);
    expect(dialogs.asked.at(-1)).toBe(confirmText(2, 2, "b", 3, true));
    expect(dialogs.asked.at(-1)).toContain("3 files with unsaved changes will be skipped.");
    expect(toasts).toContainEqual(["success", "Replaced 4 occurrences in 1 file."]);
    expect(toasts).toContainEqual(["error", "d.ts: file changed on disk since it was loaded: x"]);

    for (const p of paths) dirty.add(p);
    const before = calls.replaces.length;
    await replaceInFiles(paths);
    expect(calls.replaces).toHaveLength(before);
    expect(toasts.at(-1)).toEqual(["warning", "All matching files have unsaved changes. Save them before replacing."]);
    expect(confirmText(1, 1, "x", 0, false)).toBe('Replace 1 occurrence in 1 file with "x"?');
    expect(confirmText(3, 2, "x", 1, false)).toContain("1 file with unsaved changes will be skipped.");
  });
});
