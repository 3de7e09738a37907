import { dockApi } from "../../dock/dock";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import { notify } from "../../ui/notify";
import { markTargetUsed, messageTargets, pickMessageTarget, type MessageTarget, type TargetImage } from "../messageTargets";
import type { BrowserPaneOps, Point } from "./browserPaneOps";
import { agentMessage, reportSummary, reportTotal } from "./pageReport";
import { pageReportOf } from "./pageReports";
import { startReloadWatch } from "./reloadWatch";

// The pane's two ways to hand its page to an agent: the errors with a screenshot, asking for a fix,
// or a screenshot alone for the agent's next message.

export interface Shot {
  data: string;
  width: number;
  height: number;
}

const VISIBLE_WAIT_MS = 1500;
const VISIBLE_POLL_MS = 30;
const NO_AGENT = "Open an agent (in the chat view or a terminal) to send it the preview.";

/** Width and height from the first 32 base64 characters of a PNG; null when it is none. */
export function pngSize(base64: string): { width: number; height: number } | null {
  let bytes: string;
  try {
    bytes = atob(base64.slice(0, 32));
  } catch {
    return null;
  }
  if (bytes.length < 24 || bytes.slice(1, 4) !== "PNG") return null;
  const word = (at: number) => ((bytes.charCodeAt(at) << 24) | (bytes.charCodeAt(at + 1) << 16) | (bytes.charCodeAt(at + 2) << 8) | bytes.charCodeAt(at + 3)) >>> 0;
  return { width: word(16), height: word(20) };
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The page as the pane shows it; a hidden pane is brought forward first. */
export async function takePreviewScreenshot(ops: BrowserPaneOps): Promise<Shot> {
  if (!ops.url()) throw new Error("The Browser pane shows no page.");
  if (!ops.visible()) {
    dockApi()?.getPanel(ops.paneId)?.api.setActive();
    const deadline = Date.now() + VISIBLE_WAIT_MS;
    while (!ops.visible() && Date.now() < deadline) await sleep(VISIBLE_POLL_MS);
    if (!ops.visible()) throw new Error("The preview is not visible: show its pane to take a screenshot.");
  }
  const data = String(await api.browser.browserScreenshot({ pane: ops.paneId }));
  const size = pngSize(data);
  if (!size) throw new Error("The page gave no picture.");
  return { data, ...size };
}

const picture = (shot: Shot): TargetImage => ({ mediaType: "image/png", data: shot.data, name: `preview ${shot.width}×${shot.height}.png` });
const savedShot = async (shot: Shot) => String(await api.browser.previewSaveShot({ data: shot.data }));

/** Sends the page's problems to an agent, with a screenshot when one can be taken; answers whether it went. */
export async function sendPageErrors(ops: BrowserPaneOps, at: Point): Promise<boolean> {
  const report = pageReportOf(ops.paneId);
  if (reportTotal(report) === 0) {
    notify("info", report.observed ? "The preview reports no errors, warnings or failed requests." : "ZUVOFORGE is not following this preview, so it has no errors to send.");
    return false;
  }
  if (messageTargets().length === 0) {
    notify("info", NO_AGENT);
    return false;
  }
  let shot: Shot | null = null;
  try {
    shot = await takePreviewScreenshot(ops);
  } catch (error) {
    notify("warning", `The errors go without a screenshot: ${errorMessage(error)}`);
  }
  const target = await pickMessageTarget(messageTargets(), at);
  if (!target) return false;
  // A terminal cannot take a picture: the agent reads the saved file, named in the message.
  let path: string | null = null;
  if (shot && target.view === "terminal") {
    try {
      path = await savedShot(shot);
    } catch (error) {
      notify("warning", `The errors go without a screenshot: ${errorMessage(error)}`);
      shot = null;
    }
  }
  const reload = ops.autoReload();
  const text = agentMessage(report, ops.url(), shot ? { width: shot.width, height: shot.height, path } : null, reload);
  const ahead = target.turnsAhead();
  try {
    const refusal = await target.send(text, shot && target.view === "chat" ? [picture(shot)] : []);
    if (refusal !== null) {
      notify("warning", `${target.name} cannot take a message now: ${refusal}`);
      return false;
    }
  } catch (error) {
    notify("error", `${target.name} did not get the errors: ${errorMessage(error)}`);
    return false;
  }
  markTargetUsed(target.paneId);
  if (reload) startReloadWatch(ops.paneId, target.paneId, target.name, ahead);
  notify("success", `${reportSummary(report)}${shot ? " and a screenshot" : ""} sent to ${target.name}.`);
  return true;
}

async function attachShot(target: MessageTarget, shot: Shot): Promise<void> {
  await target.attach(picture(shot), target.view === "terminal" ? await savedShot(shot) : null);
}

/** Puts a screenshot of the page into an agent's next message; answers whether it did. */
export async function sendPageScreenshot(ops: BrowserPaneOps, at: Point): Promise<boolean> {
  if (messageTargets().length === 0) {
    notify("info", NO_AGENT);
    return false;
  }
  let shot: Shot;
  try {
    shot = await takePreviewScreenshot(ops);
  } catch (error) {
    notify("error", errorMessage(error));
    return false;
  }
  const target = await pickMessageTarget(messageTargets(), at);
  if (!target) return false;
  try {
    await attachShot(target, shot);
  } catch (error) {
    notify("error", `The screenshot was not attached: ${errorMessage(error)}`);
    return false;
  }
  notify("success", `Screenshot of ${ops.url()} (${shot.width}×${shot.height}) attached to ${target.name}'s next message.`);
  return true;
}

/** The toolbar's two send buttons for what the pane shows now. */
export function sendButtons(state: { address: string; total: number; sending: boolean }) {
  const noPage = !state.address || state.sending;
  return {
    errors: {
      disabled: noPage || state.total === 0,
      title: state.total
        ? "Send errors to agent: the errors and a screenshot of the page go to an agent, which is asked to fix them"
        : "Send errors to agent (the page reports none)",
    },
    screenshot: {
      disabled: noPage,
      title: "Send screenshot to agent: a screenshot of the page as it shows here goes with an agent's next message",
    },
  };
}
