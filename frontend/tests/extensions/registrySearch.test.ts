import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, failure } from "../fixtures/fakeBridge";
import { loadMore, PAGE_SIZE, registrySearchStore, searchRegistry, SEARCH_DELAY_MS } from "../../src/extensions/registrySearch";
import type { RegistryItem } from "../../src/ipc/types";

const item = (id: string): RegistryItem => ({
  id, namespace: id.split(".")[0], name: id.split(".")[1], version: "1.0.0", displayName: id, description: "", verified: false,
  deprecated: false, downloads: 0, rating: null, reviewCount: 0, iconUrl: null,
});

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
};

describe("the registry search", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });
  afterEach(() => {
    searchRegistry("");
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("sends one search 350 ms after the last key, with offset 0 and size 50", async () => {
    const bridge = installFakeBridge(() => ({ total: 1, offset: 0, items: [item("a.solar")] }));
    for (const typed of ["s", "so", "sol", "sola", "solar"]) {
      searchRegistry(typed);
      vi.advanceTimersByTime(100);
    }
    expect(bridge.argsOf("ext_search")).toEqual([]);
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 100);
    vi.useRealTimers();
    await settle();
    expect(bridge.argsOf("ext_search")).toEqual([{ query: "solar", offset: 0, size: PAGE_SIZE }]);
    expect(registrySearchStore.get()).toMatchObject({ query: "solar", total: 1, searching: false, error: null });
    expect(registrySearchStore.get().items.map((i) => i.id)).toEqual(["a.solar"]);
  });

  it("drops the answer of an older query that arrives after the newer one", async () => {
    const answers = new Map<string, (value: unknown) => void>();
    installFakeBridge((_, args) => new Promise((resolve) => answers.set(String(args.query), resolve)));
    searchRegistry("old");
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    searchRegistry("new");
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    vi.useRealTimers();
    await settle();
    answers.get("new")!({ total: 1, offset: 0, items: [item("n.new")] });
    await settle();
    answers.get("old")!({ total: 1, offset: 0, items: [item("o.old")] });
    await settle();
    expect(registrySearchStore.get().query).toBe("new");
    expect(registrySearchStore.get().items.map((i) => i.id)).toEqual(["n.new"]);
  });

  it("keeps an older query's failure out of the newer results", async () => {
    const answers = new Map<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
    installFakeBridge((_, args) => new Promise((resolve, reject) => answers.set(String(args.query), { resolve, reject })));
    searchRegistry("old");
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    searchRegistry("new");
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    vi.useRealTimers();
    await settle();
    answers.get("old")!.reject(failure("network", "the registry cannot be reached"));
    await settle();
    expect(registrySearchStore.get()).toMatchObject({ query: "new", searching: true, error: null });
  });

  it("loads further pages with the loaded count as offset until the total, and shows a failure", async () => {
    const bridge = installFakeBridge((_, args) => {
      const offset = Number(args.offset);
      if (offset >= 100) throw failure("network", "no answer");
      const count = Math.min(PAGE_SIZE, 120 - offset);
      return { total: 120, offset, items: Array.from({ length: count }, (_, i) => item(`p.e${offset + i}`)) };
    });
    searchRegistry("page");
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    vi.useRealTimers();
    await settle();
    loadMore();
    expect(registrySearchStore.get().loadingMore).toBe(true);
    loadMore(); // ignored while a page is on its way
    await settle();
    expect(registrySearchStore.get().items).toHaveLength(100);
    loadMore();
    await settle();
    expect(bridge.argsOf("ext_search").map((a) => a.offset)).toEqual([0, 50, 100]);
    expect(registrySearchStore.get()).toMatchObject({ loadingMore: false, error: "no answer" });
    expect(registrySearchStore.get().items).toHaveLength(100);
  });

  it("clears at once for an empty query and never asks the registry", async () => {
    const bridge = installFakeBridge(() => ({ total: 0, offset: 0, items: [] }));
    searchRegistry("x");
    searchRegistry("   ");
    vi.advanceTimersByTime(SEARCH_DELAY_MS * 2);
    vi.useRealTimers();
    await settle();
    expect(bridge.argsOf("ext_search")).toEqual([]);
    expect(registrySearchStore.get()).toMatchObject({ query: "", searching: false, items: [] });
  });
});
