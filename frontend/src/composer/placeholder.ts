import { firstFitting } from "../ui/useFittingPlaceholder";

// The message box's placeholder: the longest text of its situation that fits the box's width.

export interface PlaceholderSituation {
  /** The pane's agent, as its title reads. */
  title: string;
  /** The key that sends ("Enter" or "Ctrl+Enter"). */
  key: string;
  kestrix: boolean;
  /** The agent is live and working. */
  working: boolean;
}

/** The candidate texts, longest first. */
export function placeholderTexts({ title, key, kestrix, working }: PlaceholderSituation): string[] {
  if (kestrix) return [`KESTRIX task for ${title} · ${key} to start`, `KESTRIX task · ${key} to start`, "KESTRIX task…"];
  if (working) {
    return [
      `${title} is working · ${key} queues a message · Alt+Shift+Enter interrupts first`,
      `${title} is working · ${key} queues a message`,
      `Working · ${key} queues`,
      "Queue a message…",
    ];
  }
  return [
    `Message ${title} · ${key} to send · Alt+Enter to queue · Ctrl+K for actions`,
    `Message ${title} · ${key} to send · Alt+Enter to queue`,
    `Message ${title} · ${key} to send`,
    `Message ${title}`,
    "Message…",
  ];
}

/** The first candidate that fits, else the shortest one. */
export function fittingPlaceholder(situation: PlaceholderSituation, fits: (text: string) => boolean): string {
  return firstFitting(placeholderTexts(situation), fits);
}
