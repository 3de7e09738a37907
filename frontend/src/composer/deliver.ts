import { api } from "../ipc/api";
import type { ComposerMessage, SendOutcome } from "../ipc/composerTypes";

// One message to an agent's terminal: typed now when its input prompt is up, queued for when it is
// done while it works, refused with the reason when the screen shows neither.

export type Delivery =
  | { kind: "sent" }
  | { kind: "queued" }
  | { kind: "refused"; text: string; sendAnyway: boolean };

export async function queueMessage(target: string, text: string, interrupt: boolean): Promise<void> {
  const queued = (await api.composer.composerQueue({ target, text, interrupt })) as ComposerMessage;
  if (interrupt) await api.composer.composerMove({ id: queued.id, index: 0 });
}

/** Command failures throw; a screen that takes no message answers "refused". */
export async function deliverMessage(target: string, text: string, force: boolean): Promise<Delivery> {
  const outcome = (await api.composer.composerSend({ target, text, force })) as SendOutcome;
  if (outcome.sent) return { kind: "sent" };
  if (outcome.screen.state === "busy") {
    await queueMessage(target, text, false);
    return { kind: "queued" };
  }
  if (outcome.screen.state === "dialog") {
    return { kind: "refused", text: `The agent is asking something in its terminal; answer it first (${outcome.screen.reason}).`, sendAnyway: false };
  }
  return { kind: "refused", text: `ZUVO cannot see the agent's input prompt (${outcome.screen.reason}).`, sendAnyway: true };
}
