import { baseName } from "../base/pathKeys";
import { dockApi } from "../dock/dock";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";
import { markTargetUsed, messageTargets, pickMessageTarget } from "./messageTargets";

// A file on disk into an agent's next message, from whichever viewer shows it: the agent is chosen
// near `at` when several could take it, and its pane comes forward.

export async function sendFileToAgent(path: string, at: { x: number; y: number } | null): Promise<void> {
  if (messageTargets().length === 0) return void notify("info", "Open an agent to send it files.");
  const target = await pickMessageTarget(messageTargets(), at);
  if (!target) return;
  const name = baseName(path);
  try {
    await target.attachFile(path);
  } catch (error) {
    return void notify("error", `${name} was not attached: ${errorMessage(error)}`);
  }
  markTargetUsed(target.paneId);
  dockApi()?.getPanel(target.paneId)?.api.setActive();
  notify("success", `${name} goes to ${target.name} with the next message.`);
}
