import { openPane } from "../dock/dock";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { MenuItem } from "../ui/contextMenu";
import { confirm } from "../ui/dialogs";
import { dismissToast, notify, notifyWithActions } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { disconnectGitHub, githubError, githubStore, withoutScheme } from "./githubStore";

// GitHub in the accounts menu of the activity bar: connect by device sign-in through a toast, or
// the signed-in account with its page and Disconnect.

/** A Browser pane where this build has one, else the default browser. */
export function openAddress(url: string, title: string): void {
  if (openPane("browser", { url }, title)) return;
  api.workspace.shellOpenExternal({ url }).catch((error) => notify("error", errorMessage(error)));
}

/** The connection as the menu shows it; asked once at start and after each change. */
export async function loadGitHubConnection(): Promise<void> {
  try {
    githubStore.update({ connection: await api.git.githubConnection() });
  } catch {
    // the section asks again when it shows
  }
}

async function connectFromMenu(): Promise<void> {
  let code;
  try {
    code = await api.git.githubConnectStart();
  } catch (error) {
    notify("error", `GitHub: ${githubError(error)}`);
    return;
  }
  void navigator.clipboard?.writeText(code.userCode).catch(() => undefined);
  const text = `Enter ${code.userCode} at ${withoutScheme(code.verificationUri)} (copied; the page is open). ZUVOFORGE connects when GitHub says yes.`;
  void notifyWithActions("info", text, ["Copy Code", "Cancel"], { source: "GitHub" }).then((pressed) => {
    if (pressed === 0) void navigator.clipboard?.writeText(code.userCode).catch(() => undefined);
    if (pressed === 1) void api.git.githubConnectCancel().catch(() => undefined);
  });
  try {
    const connection = await api.git.githubConnectWait();
    githubStore.update({ connection, problem: null });
    notify("success", connection.login ? `GitHub is connected as ${connection.login}.` : "GitHub is connected.");
  } catch (error) {
    const reason = githubError(error);
    if (reason !== "cancelled") notify("error", `GitHub: ${reason}`);
  } finally {
    const shown = uiStore.get().toasts.find((t) => t.message === text);
    if (shown) dismissToast(shown.id);
  }
}

async function disconnectFromMenu(): Promise<void> {
  const ok = await confirm("Disconnect GitHub?", "ZUVOFORGE forgets its GitHub token on this computer. Pushing with the git credentials this computer already has still works.", {
    confirmLabel: "Disconnect",
  });
  if (ok && (await disconnectGitHub())) notify("info", "GitHub is disconnected.");
}

/** The menu's GitHub entries: none when the program has no GitHub application and no token. */
export function githubAccountEntries(): MenuItem[] {
  const connection = githubStore.get().connection;
  if (connection?.connected && connection.login) {
    const login = connection.login;
    return [
      {
        label: `${login} (GitHub)`,
        submenu: [{ label: "Open on GitHub", run: () => openAddress(`https://github.com/${login}`, login) }, "separator", { label: "Disconnect", run: () => void disconnectFromMenu() }],
      },
    ];
  }
  if (connection?.configured) return [{ label: "Connect GitHub…", run: () => void connectFromMenu() }];
  return [];
}
