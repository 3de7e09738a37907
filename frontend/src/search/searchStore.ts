import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { SearchQuery, SearchResult } from "../ipc/types";
import { setting } from "../settings/useSettings";
import { createStore, useStore } from "../store/store";

// The search view's form, its last answer and its state. Changes to the query search again 350 ms
// later; only the answer of the latest run is taken.

export interface SearchForm {
  pattern: string;
  replacement: string;
  isRegex: boolean;
  caseSensitive: boolean;
  wholeWord: boolean;
  include: string;
  exclude: string;
  showReplace: boolean;
  showFilters: boolean;
}

export interface SearchState {
  form: SearchForm;
  results: SearchResult | null;
  running: boolean;
  error: string | null;
  collapsed: Record<string, true>;
  focusToken: number;
}

export const DEBOUNCE_MS = 350;
const MAX_RESULTS = 20000;
const QUERY_KEYS: (keyof SearchForm)[] = ["pattern", "isRegex", "caseSensitive", "wholeWord", "include", "exclude"];

const emptyForm: SearchForm = {
  pattern: "",
  replacement: "",
  isRegex: false,
  caseSensitive: false,
  wholeWord: false,
  include: "",
  exclude: "",
  showReplace: false,
  showFilters: false,
};

export const searchStore = createStore<SearchState>({
  form: emptyForm,
  results: null,
  running: false,
  error: null,
  collapsed: {},
  focusToken: 0,
});

export function useSearch<S>(select: (s: SearchState) => S): S {
  return useStore(searchStore, select);
}

/** A comma-separated field as globs: parts trimmed, empty ones dropped. */
export function splitGlobs(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part.length > 0);
}

export function toQuery(form: SearchForm): SearchQuery {
  const userExclude = setting<string>("search.exclude");
  return {
    pattern: form.pattern,
    isRegex: form.isRegex,
    caseSensitive: form.caseSensitive,
    wholeWord: form.wholeWord,
    include: splitGlobs(form.include),
    exclude: [...splitGlobs(form.exclude), ...splitGlobs(typeof userExclude === "string" ? userExclude : "")],
    maxResults: MAX_RESULTS,
  };
}

let sequence = 0;
let timer: ReturnType<typeof setTimeout> | null = null;

function cancelScheduled(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

export async function run(): Promise<void> {
  cancelScheduled();
  const form = searchStore.get().form;
  const mine = ++sequence;
  if (form.pattern === "") {
    searchStore.update({ results: null, error: null, running: false });
    return;
  }
  searchStore.update({ running: true });
  try {
    const results = await api.search.searchWorkspace({ query: toQuery(form) });
    if (mine !== sequence) return;
    searchStore.update({ results, error: null, running: false, collapsed: {} });
  } catch (e) {
    if (mine !== sequence) return;
    searchStore.update({ results: null, error: errorMessage(e), running: false });
  }
}

function schedule(): void {
  cancelScheduled();
  timer = setTimeout(() => {
    timer = null;
    void run();
  }, DEBOUNCE_MS);
}

export function setQuery(patch: Partial<SearchForm>): void {
  const { form } = searchStore.get();
  const next = { ...form, ...patch };
  const opensFilters = (patch.include ?? "") !== "" || (patch.exclude ?? "") !== "";
  next.showFilters = form.showFilters || patch.showFilters === true || opensFilters;
  if (patch.showFilters === false) next.showFilters = false;
  searchStore.update({ form: next });
  if (QUERY_KEYS.some((key) => key in patch && patch[key] !== form[key])) schedule();
}

export function clear(): void {
  cancelScheduled();
  sequence++;
  searchStore.update({ form: { ...searchStore.get().form, pattern: "", replacement: "" }, results: null, error: null, running: false });
}

export function toggleCollapsed(path: string): void {
  const collapsed = { ...searchStore.get().collapsed };
  if (collapsed[path]) delete collapsed[path];
  else collapsed[path] = true;
  searchStore.update({ collapsed });
}

export function requestFocus(): void {
  searchStore.update({ focusToken: searchStore.get().focusToken + 1 });
}
