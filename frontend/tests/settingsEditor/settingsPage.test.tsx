import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: () => pending });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
import { SettingsPage, SettingsPane } from "../../src/settingsEditor/SettingsPage";
import { closeSettings, openKeyboardShortcuts, openSettings, openSettingsAt } from "../../src/settingsEditor/settingsPageStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the settings page", () => {
  it("takes each request on showing, also one that arrives while it is open, and gives the focus back", () => {
    const host = document.createElement("div");
    const outside = document.createElement("button");
    document.body.append(outside, host);
    const root = createRoot(host);
    const search = () => host.querySelector<HTMLInputElement>(".zv-settings-search");
    const selectedTab = () => host.querySelector('.zv-settings-tabs [aria-selected="true"]')?.textContent;
    act(() => root.render(<SettingsPage />));
    expect(host.textContent).toBe("");

    outside.focus();
    act(() => openSettingsAt("zoom"));
    expect(search()?.value).toBe("zoom");
    expect(document.activeElement).toBe(search());
    expect(host.textContent).toContain("setting");

    act(() => openSettingsAt("@ext:ms-python.python"));
    expect(search()?.value).toBe("@ext:ms-python.python");

    act(() => openKeyboardShortcuts());
    expect(selectedTab()).toBe("Keyboard Shortcuts");
    expect(search()?.placeholder).toBe("Search commands");
    expect(search()?.value).toBe("");

    act(() => openSettings());
    expect(selectedTab()).toBe("Settings");
    act(() => closeSettings());
    expect(host.textContent).toBe("");
    expect(document.activeElement).toBe(outside);
    act(() => root.unmount());
    host.remove();
    outside.remove();
  });

  it("shows the same editor inside a pane, without the page's close button", () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<SettingsPane />));
    expect(host.querySelector(".zv-settings-search")).not.toBeNull();
    expect(host.querySelector('[aria-label="Close Settings (Esc)"]')).toBeNull();
    expect(host.textContent).toContain("Commonly Used");
    act(() => root.unmount());
  });
});
