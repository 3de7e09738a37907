import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { insideDesktopShell } from "../ipc/transport";
import { runOverrides } from "../settings/runOverrides";
import { loadUser, setting } from "../settings/useSettings";
import { setThemeAttribute } from "../theme/themes";
import { markStartup } from "../base/startupMarks";

export type StartupState = { kind: "loading" } | { kind: "error"; message: string } | { kind: "ready"; initialPath: string | null };

export const OUTSIDE_SHELL_MESSAGE = "ZUVOFORGE must run inside its desktop shell. Start it with: scripts/run";
const FONT_WAIT_MS = 1000;

async function waitForFont(): Promise<void> {
  const fonts = (document as Document & { fonts?: FontFaceSet }).fonts;
  if (!fonts) return;
  const load = Promise.all([fonts.load('400 13px "Inter Variable"', "aČ"), fonts.load('600 13px "Inter Variable"', "aČ")]).catch(() => undefined);
  await Promise.race([load, new Promise((resolve) => setTimeout(resolve, FONT_WAIT_MS))]);
  markStartup("font");
}

async function run(): Promise<StartupState> {
  if (!insideDesktopShell()) return { kind: "error", message: OUTSIDE_SHELL_MESSAGE };
  try {
    // None of these waits on another, so they all go out at once. The recent list is only needed
    // when no folder was named and the session is restored; it is cheap, and asking for it
    // alongside saves a round trip when it is.
    const recent = api.workspace.recentList();
    recent.catch(() => undefined);
    const user = loadUser().then(() => {
      setThemeAttribute(setting<string>("workbench.theme"));
      markStartup("settings");
    });
    const [info] = await Promise.all([
      api.workspace.appStartupInfo().then((answer) => {
        markStartup("startup-info");
        return answer;
      }),
      user,
      waitForFont(),
    ]);
    runOverrides.terminalRenderer = info.terminalRenderer ?? (setting<string>("terminal.gpuAcceleration") === "off" ? "dom" : "webgl");
    runOverrides.untrustedAgents = info.untrustedAgents === "ask" || info.untrustedAgents === "terminal" ? info.untrustedAgents : null;
    runOverrides.developer = info.developer === true;
    let initialPath = info.openPath;
    if (initialPath === null && setting<boolean>("workbench.restoreSession") === true) {
      initialPath = (await recent).reduce<{ path: string; at: number } | null>(
        (best, r) => (best === null || r.lastOpenedMs > best.at ? { path: r.path, at: r.lastOpenedMs } : best),
        null,
      )?.path ?? null;
    }
    return { kind: "ready", initialPath };
  } catch (error) {
    return { kind: "error", message: errorMessage(error) };
  }
}

let started: Promise<StartupState> | null = null;

/** Start-up runs once per page load; every caller gets the same result. */
export function startup(): Promise<StartupState> {
  started ??= run();
  return started;
}
