import { createStore, useStore } from "../store/store";
import { dismissToast, notify, notifyWithActions } from "../ui/notify";
import { uiStore } from "../ui/useUi";

// Panes that restored an agent which is not running register here; one toast, a moment after the
// last one arrives, counts them all (as many as the panes that say "Session not running") and
// offers to resume those that can continue their conversation.

const OFFER_DELAY_MS = 2500;

interface Offer {
  title: string;
  /** Null when the pane has no conversation to continue: it can only start anew. */
  resume: (() => void) | null;
}

export const resumeOfferStore = createStore<{ offers: Map<string, Offer> }>({ offers: new Map() });
const offered = new Set<string>();
let timer: ReturnType<typeof setTimeout> | null = null;

export function useResumeOffers<S>(select: (s: { offers: Map<string, Offer> }) => S): S {
  return useStore(resumeOfferStore, select);
}

function resumable(offers: Map<string, Offer>): Offer[] {
  return [...offers.values()].filter((o) => o.resume !== null);
}

/** Whether some pane waits for Resume All. */
export function resumeWaiting(): boolean {
  return resumable(resumeOfferStore.get().offers).length > 0;
}

function setOffers(offers: Map<string, Offer>): void {
  resumeOfferStore.set({ offers });
  if (resumable(offers).length === 0) dismissOfferToasts();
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
  const titles = (offers: Offer[]) => offers.map((o) => o.title).join(", ");
  const canResume = fresh.map(([, o]) => o).filter((o) => o.resume !== null);
  const startOnly = fresh.map(([, o]) => o).filter((o) => o.resume === null);
  const details = [];
  if (canResume.length > 0) details.push(`${titles(canResume)}. Resuming continues each pane's conversation where it stopped.`);
  if (startOnly.length > 0) {
    const one = startOnly.length === 1;
    details.push(`${titles(startOnly)}: no conversation to resume; start ${one ? "it" : "them"} again in ${one ? "its pane" : "their panes"}.`);
  }
  const actions = canResume.length > 0 ? ["Resume All", "Not Now"] : ["Not Now"];
  void notifyWithActions("info", offerText(fresh.length), actions, { detail: details.join(" ") }).then((answer) => {
    if (answer === 0 && canResume.length > 0) resumeAll();
  });
}

/** Registers a pane whose agent is not running, with its resume action if it has one; the returned function withdraws it. */
export function offerResume(paneId: string, title: string, resume: (() => void) | null): () => void {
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

/** Runs every registered resume action; returns how many. The panes that cannot resume stay registered. */
export function resumeAll(): number {
  const current = resumeOfferStore.get().offers;
  const offers = resumable(current);
  setOffers(new Map([...current].filter(([, o]) => o.resume === null)));
  for (const offer of offers) offer.resume!();
  return offers.length;
}

export function resumeAllCommand(): void {
  const n = resumeAll();
  notify("info", n === 0 ? "No agent is waiting to be resumed." : n === 1 ? "Resuming 1 agent." : `Resuming ${n} agents.`);
}
