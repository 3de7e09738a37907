import { deliverMessage } from "../composer/deliver";
import { api } from "../ipc/api";
import type { MessageTarget } from "../panes/messageTargets";
import type { PaneTerminal } from "./paneTerminal";

// An agent in a terminal as a message target: messages go through the composer's delivery (typed
// at its prompt, or queued while it works); a picture reaches it as its file's path in the input.

export function terminalMessageTarget(pane: PaneTerminal, name: () => string, turnsAhead: () => number): MessageTarget {
  return {
    paneId: pane.paneId,
    get name() {
      return name();
    },
    view: "terminal",
    turnsAhead,
    async send(text) {
      const delivery = await deliverMessage(pane.paneId, text, false);
      return delivery.kind === "refused" ? delivery.text : null;
    },
    async attach(_image, path) {
      if (path) pane.type(`${path} `);
    },
    async attachFile(path) {
      const stored = (await api.chat.chatFileFromPath({ path })) as { path: string };
      pane.type(`${stored.path} `);
    },
  };
}
