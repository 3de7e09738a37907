import { listenEffect } from "../ipc/events";
import { setting } from "../settings/useSettings";
import { notify } from "../ui/notify";
import { openHandedPath } from "../workspace/workspace";
import { dockApi } from "../dock/dock";
import { startAgentTracking } from "./useAgentActivity";
import { onSessionsPolled, startSessionWatch } from "./useSessions";
import { WaitingDetector } from "./waitingDetector";

// What the shell starts once for the session picture: the session watch, agent tracking, the waiting
// notice and paths handed over by a second start.

function isShownActive(sessionId: number): boolean {
  const active = dockApi()?.activePanel;
  return !!active && document.hasFocus() && (active.params as { sessionId?: unknown } | undefined)?.sessionId === sessionId;
}

export function startSessionServices(): () => void {
  const detector = new WaitingDetector();
  const stops = [
    startSessionWatch(),
    startAgentTracking(),
    onSessionsPolled((sessions) => {
      for (const session of detector.feed(sessions, Date.now())) {
        if (setting<boolean>("agents.notifyWhenWaiting") && !isShownActive(session.id)) notify("info", `${session.title} is waiting for you`);
      }
    }),
    listenEffect<string>("app-open-path", (path) => typeof path === "string" && void openHandedPath(path)),
  ];
  return () => {
    for (const stop of stops) stop();
  };
}
