import { createStore, useStore } from "../store/store";
import { dismissToast, notify, notifyWithActions } from "../ui/notify";
import { uiStore } from "../ui/useUi";

// Panes that restored an agent which can continue its conversation register here; one toast
// offers to resume them all a moment after the last one arrives.

const OFFER_DELAY_MS = 2500;

interface Offer {
  title: string;
  resume: () => void;
}

export const resumeOfferStore = createStore<{ offers: Map<string, Offer> }>({ offers: new Map() });
const offered = new Set<string>();
let timer: ReturnType<typeof setTimeout> | null = null;

export function useResumeOffers<S>(select: (s: { offers: Map<string, Offer> }) => S): S {
  return useStore(resumeOfferStore, select);
}

function setOffers(offers: Map<string, Offer>): void {
  resumeOfferStore.set({ offers });
  if (offers.size === 0) dismissOfferToasts();
}

function dismissOfferToasts(): void {
  for (const t of uiStore.get().toasts) {
    if (t.message.endsWith("from your last session is not running.") || t.message.endsWith("from your last session are not running.")) dismissToast(t.id);
  }
}

export function offerText(count: number): string {
  return count === 1 ? "1 agent from your last session is not running." : `${count} agents from your last session are not running.`;
}

function showOffer(): void {
  timer = null;
  const fresh = [...resumeOfferStore.get().offers.entries()].filter(([id]) => !offered.has(id));
  if (fresh.length === 0) return;
  for (const [id] of fresh) offered.add(id);
  const titles = fresh.map(([, o]) => o.title).join(", ");
  void notifyWithActions("info", offerText(fresh.length), ["Resume All", "Not Now"], {
    detail: `${titles}. Resuming continues each pane's conversation where it stopped.`,
  }).then((answer) => {
    if (answer === 0) resumeAll();
  });
}

/** Registers a pane's resume action; the returned function withdraws it. */
export function offerResume(paneId: string, title: string, resume: () => void): () => void {
  const offers = new Map(resumeOfferStore.get().offers);
  const isNew = !offers.has(paneId);
  offers.set(paneId, { title, resume });
  setOffers(offers);
  if (isNew && !offered.has(paneId)) {
    if (timer) clearTimeout(timer);
    timer = setTimeout(showOffer, OFFER_DELAY_MS);
  }
  return () => {
    const current = resumeOfferStore.get().offers;
    if (current.get(paneId)?.resume !== resume) return;
    const next = new Map(current);
    next.delete(paneId);
    setOffers(next);
  };
}

/** Runs every registered resume action; returns how many. */
export function resumeAll(): number {
  const offers = [...resumeOfferStore.get().offers.values()];
  setOffers(new Map());
  for (const offer of offers) offer.resume();
  return offers.length;
}

export function resumeAllCommand(): void {
  const n = resumeAll();
  notify("info", n === 0 ? "No agent is waiting to be resumed." : n === 1 ? "Resuming 1 agent." : `Resuming ${n} agents.`);
}
