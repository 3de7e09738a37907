import { useSyncExternalStore } from "react";
import { listenEffect } from "../../ipc/events";
import { applyPreviewEvent, emptyReport, type PageReport, type PreviewEvent } from "./pageReport";

// The page reports of the mounted Browser panes. "preview-event"s are queued and applied
// together 16 ms after the first of a batch, so a page that logs in bursts redraws once.

const reports = new Map<string, PageReport>();
const listeners = new Set<() => void>();
const EMPTY = emptyReport();
let queued: PreviewEvent[] = [];
let intake: (() => void) | null = null;

const changed = () => {
  for (const l of [...listeners]) l();
};

function flush(): void {
  const batch = queued;
  queued = [];
  for (const event of batch) {
    const before = reports.get(event.pane);
    if (!before) continue; // a pane that is not mounted here
    reports.set(event.pane, applyPreviewEvent(before, event));
  }
  changed();
}

/** Starts following "preview-event" once, and the pane's report. */
export function followPageReport(pane: string): void {
  if (!reports.has(pane)) reports.set(pane, emptyReport());
  intake ??= listenEffect<PreviewEvent>("preview-event", (event) => {
    if (!event || typeof event.pane !== "string") return;
    if (queued.push(event) === 1) setTimeout(flush, 16);
  });
}

export function usePageReport(pane: string): PageReport {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => reports.get(pane) ?? EMPTY,
  );
}

/** Empties the list; the page goes on being followed. */
export function clearPageReport(pane: string): void {
  const report = reports.get(pane);
  if (!report) return;
  reports.set(pane, { ...report, entries: [], omitted: 0 });
  changed();
}

export function forgetPageReport(pane: string): void {
  reports.delete(pane);
  changed();
}

export const pageReportOf = (pane: string): PageReport => reports.get(pane) ?? EMPTY;
