import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The back end as the update flow sees it: its answers and its "update-changed" listener.
const backend = vi.hoisted(() => ({
  status: { state: "idle" } as Record<string, unknown>,
  check: { state: "upToDate", checkedMs: 1 } as Record<string, unknown>,
  install: vi.fn(async () => null as unknown),
  listener: null as ((payload: unknown) => void) | null,
}));
vi.mock("../../src/ipc/api", () => ({
  api: {
    updates: {
      updateStatus: async () => backend.status,
      updateCheck: async () => backend.check,
      updateInstall: () => backend.install(),
    },
  },
  call: () => new Promise(() => undefined),
}));
vi.mock("../../src/ipc/events", () => ({
  listen: async (name: string, handler: (payload: unknown) => void) => {
    if (name === "update-changed") backend.listener = handler;
    return () => {
      backend.listener = null;
    };
  },
}));

import { commands } from "../../src/commands/registry";
import { uiStore } from "../../src/ui/useUi";
import { checkForUpdates, restartToUpdate, setRestartQuestions } from "../../src/updates/updateActions";
import { updateCommands, updateMenuEntries } from "../../src/updates/updateCommands";
import { UpdateStatusItem } from "../../src/updates/UpdateStatusItem";
import { downloadText, updateStore, updateSubscribe } from "../../src/updates/updateStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const toasts = () => uiStore.get().toasts.map((t) => `${t.kind}: ${t.message}`);
const flush = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));
const ready = (version: string) => ({ state: "ready", version, notes: null });

beforeEach(() => {
  updateStore.set({ status: { state: "idle" }, announced: null });
  uiStore.update({ toasts: [], dialog: null });
  backend.install.mockClear();
  setRestartQuestions(null);
});

describe("update store", () => {
  it("announces a ready version once, and not one the first status already held", async () => {
    backend.status = ready("2.0.0");
    const stop = updateSubscribe();
    await flush();
    expect(updateStore.get().status.state).toBe("ready");
    expect(toasts()).toEqual([]);
    backend.listener!(ready("2.0.0"));
    backend.listener!(ready("2.1.0"));
    backend.listener!(ready("2.1.0"));
    expect(toasts()).toEqual(["info: ZUVOFORGE 2.1.0 is ready. Restart to Update installs it (status bar or palette)."]);
    stop();
    await flush();
    expect(backend.listener).toBeNull();
  });

  it("words the download's progress", () => {
    const cases: [Record<string, unknown>, string | null][] = [
      [{ state: "downloading", version: "2", received: 0, total: null }, "Updating…"],
      [{ state: "downloading", version: "2", received: 50, total: 200 }, "Updating 25%"],
      [{ state: "downloading", version: "2", received: 999, total: 1000 }, "Updating 100%"],
      [{ state: "downloading", version: "2", received: 1200, total: 1000 }, "Updating 100%"],
      [{ state: "ready", version: "2" }, null],
    ];
    for (const [status, text] of cases) expect(downloadText(status as never)).toBe(text);
  });
});

describe("update actions", () => {
  it("says what a check found", async () => {
    backend.check = { state: "upToDate", checkedMs: 1 };
    await checkForUpdates();
    backend.check = { state: "failed", message: "ZUVOFORGE could not reach u.example to look for updates (no connection?)." };
    await checkForUpdates();
    expect(toasts()).toEqual([
      "info: ZUVOFORGE is up to date.",
      "warning: ZUVOFORGE could not reach u.example to look for updates (no connection?).",
    ]);
    expect(updateStore.get().status.state).toBe("failed");
  });

  it("restarts only when ready, after the running sessions and unsaved files are settled", async () => {
    await restartToUpdate();
    expect(toasts()).toEqual(["info: No update is ready yet."]);
    expect(backend.install).not.toHaveBeenCalled();

    updateStore.set({ status: ready("2.0.0") as never, announced: "2.0.0" });
    const settle = vi.fn(async () => true);
    setRestartQuestions({ running: async () => "1 agent and 2 terminals", settleUnsaved: settle });

    // "Later" stops before the unsaved files are asked about.
    let asked = restartToUpdate();
    await flush();
    const dialog = uiStore.get().dialog as { title: string; message: string; resolve: (v: string | null) => void };
    expect(dialog.title).toBe("Update to ZUVOFORGE 2.0.0?");
    expect(dialog.message).toBe("1 agent and 2 terminals running now will stop when ZUVOFORGE restarts. Their conversations can be resumed afterwards.");
    dialog.resolve("later");
    await asked;
    expect(settle).not.toHaveBeenCalled();
    expect(backend.install).not.toHaveBeenCalled();

    // Unsaved files kept open stop the restart too.
    settle.mockResolvedValueOnce(false);
    asked = restartToUpdate();
    await flush();
    (uiStore.get().dialog as { resolve: (v: string) => void }).resolve("restart");
    await asked;
    expect(settle).toHaveBeenCalledTimes(1);
    expect(backend.install).not.toHaveBeenCalled();

    asked = restartToUpdate();
    await flush();
    (uiStore.get().dialog as { resolve: (v: string) => void }).resolve("restart");
    await asked;
    expect(backend.install).toHaveBeenCalledTimes(1);

    backend.install.mockRejectedValueOnce({ kind: "Conflict", message: "No update is ready: check for updates first." });
    setRestartQuestions({ running: async () => null, settleUnsaved: async () => true });
    await restartToUpdate();
    expect(toasts().at(-1)).toMatch(/^error: Restart to Update failed: /);
  });
});

describe("update commands and menu", () => {
  it("leave out Check for Updates in a build copy and offer the restart when ready", () => {
    commands.register(updateCommands());
    const cases: [Record<string, unknown>, string[], boolean, boolean][] = [
      [{ state: "off", why: "build" }, [], false, false],
      [{ state: "off", why: "setting" }, ["Check for Updates…"], true, false],
      [{ state: "idle" }, ["Check for Updates…"], true, false],
      [ready("2.0.0"), ["Restart to Update (2.0.0)"], true, true],
    ];
    for (const [status, entries, canCheck, canInstall] of cases) {
      updateStore.set({ status: status as never, announced: null });
      const labels = updateMenuEntries().flatMap((item) => (item === "separator" ? [] : [item.label]));
      expect(labels).toEqual(entries);
      expect(commands.available("zuvo.update.check")).toBe(canCheck);
      expect(commands.available("zuvo.update.install")).toBe(canInstall);
    }
  });
});

describe("update status item", () => {
  let host: HTMLDivElement;
  let root: Root;
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  it("shows progress, then Restart to Update, and nothing otherwise", () => {
    host = document.body.appendChild(document.createElement("div"));
    root = createRoot(host);
    act(() => root.render(<UpdateStatusItem />));
    expect(host.textContent).toBe("");
    act(() => updateStore.set({ status: { state: "downloading", version: "2.0.0", received: 1, total: 4 }, announced: null }));
    expect(host.textContent).toBe("Updating 25%");
    expect(host.querySelector("span")!.title).toBe("Downloading ZUVOFORGE 2.0.0");
    act(() => updateStore.set({ status: ready("2.0.0") as never, announced: "2.0.0" }));
    const button = host.querySelector("button")!;
    expect(button.textContent).toBe(" Restart to Update");
    expect(button.getAttribute("aria-label")).toBe("Restart to update to 2.0.0");
    expect(button.title).toBe("ZUVOFORGE 2.0.0 is downloaded and its signature checked. Click to restart into it.");
  });
});
