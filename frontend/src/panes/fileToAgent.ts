import { baseName } from "../base/pathKeys";
import { dockApi } from "../dock/dock";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";
import { markTargetUsed, messageTargets, pickMessageTarget, type MessageTarget } from "./messageTargets";

// A file on disk into an agent's next message, from whichever viewer or command names it: the agent
// is chosen near `at` when several could take it (or is the one used last), and its pane comes forward.

export const NO_AGENT = "Open an agent to send it files.";

/** Hands the file over; false, once the failure is said, when the agent did not take it. */
async function handOver(target: MessageTarget, path: string): Promise<boolean> {
  try {
    await target.attachFile(path);
  } catch (error) {
    notify("error", `${baseName(path)} was not attached: ${errorMessage(error)}`);
    return false;
  }
  markTargetUsed(target.paneId);
  dockApi()?.getPanel(target.paneId)?.api.setActive();
  return true;
}

export async function sendFileToAgent(path: string, at: { x: number; y: number } | null): Promise<void> {
  if (messageTargets().length === 0) return void notify("info", NO_AGENT);
  const target = await pickMessageTarget(messageTargets(), at);
  if (!target) return;
  if (await handOver(target, path)) notify("success", `${baseName(path)} goes to ${target.name} with the next message.`);
}

/** To the agent used most recently, without asking; `told` words the note once it has the file. */
export async function sendFileToRecentAgent(path: string, told: (agent: string) => string): Promise<void> {
  const target = messageTargets()[0];
  if (!target) return void notify("info", NO_AGENT);
  if (await handOver(target, path)) notify("info", told(target.name));
}
