import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const manifest = {
  contributes: {
    configuration: {
      title: "Acme Tools",
      properties: {
        "acme.level": { type: "integer", default: 3, description: "How loud." },
        "acme.trace": { enum: ["off", "on"], default: "off", enumDescriptions: ["Quiet", "Loud"] },
        "acme.paths": { type: "array", default: [] },
      },
    },
  },
};

async function setup() {
  vi.resetModules();
  const files = new Map<string, string>();
  const user: Record<string, unknown> = { "acme.level": 5 };
  const bridge = installFakeBridge((command, args) => {
    if (command === "settings_get_user") return structuredClone(user);
    if (command === "settings_set_user") return void (user[String(args.key)] = args.value);
    if (command === "fs_read_text") {
      const text = files.get(String(args.path));
      if (text === undefined) throw failure("NotFound", "missing");
      return { content: text, encoding: "utf8", eol: "lf", size: text.length, mtimeMs: 1 };
    }
    if (command === "fs_write_text") {
      if (String(args.content).includes('"acme.trace"')) throw failure("PermissionDenied", "read-only folder");
      return void files.set(String(args.path), String(args.content));
    }
    return null;
  });
  const { workspaceStore } = await import("../../src/workspace/workspaceStore");
  const { extensionSettingsStore, extensionSettingsGroups } = await import("../../src/settings/extensionSettings");
  const { loadConfiguration } = await import("../../src/settings/configuration");
  const { SettingsPane } = await import("../../src/settingsEditor/SettingsPage");
  const { uiStore } = await import("../../src/ui/useUi");
  workspaceStore.update({ info: { roots: ["/w"], name: "w" } as never });
  extensionSettingsStore.set({ groups: extensionSettingsGroups([{ id: "acme.tools", displayName: "Acme", manifest }]) });
  await loadConfiguration(["/w"]);
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<SettingsPane />));
  const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
  const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent?.startsWith(text))!;
  const row = (key: string) => host.querySelector<HTMLElement>(`[data-setting="${key}"]`);
  return { host, root, files, bridge, settle, button, row, toasts: () => uiStore.get().toasts.map((t) => t.message) };
}

const typeInto = (field: HTMLInputElement | HTMLTextAreaElement, text: string) => {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(field, text);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
};

describe("the settings page's extension settings", () => {
  it("lists a group per extension, shows each scope's value and saves the workspace one in the .vscode file", async () => {
    const { host, root, files, settle, button, row, toasts } = await setup();
    await act(async () => button("Extensions").click());
    expect(host.querySelector(".zv-settings-group-title")?.textContent).toBe("Acme Tools");
    expect([...host.querySelectorAll(".zv-settings-group [data-setting]")].map((r) => r.getAttribute("data-setting"))).toEqual(["acme.level", "acme.paths", "acme.trace"]);
    const level = () => row("acme.level")!.querySelector("input")!;
    expect(level().value).toBe("5");
    expect(row("acme.level")!.className).toContain("zv-modified");

    await act(async () => button("Workspace").click());
    // The workspace sets nothing yet: the user's value shows, without a reset.
    expect(level().value).toBe("5");
    expect(row("acme.level")!.textContent).not.toContain("Reset to default");
    await act(async () => typeInto(level(), "7.6"));
    await settle();
    expect(files.get("/w/.vscode/settings.json")).toBe('{\n  "acme.level": 8\n}\n');
    expect(level().value).toBe("8");

    // JSON that does not parse is never saved; a write that fails says so.
    const paths = () => row("acme.paths")!.querySelector("textarea")!;
    await act(async () => typeInto(paths(), "[1,"));
    expect(row("acme.paths")!.textContent).toContain("Not valid JSON");
    await act(async () => typeInto(paths(), '["a"]'));
    await settle();
    expect(JSON.parse(files.get("/w/.vscode/settings.json")!)).toEqual({ "acme.level": 8, "acme.paths": ["a"] });
    const trace = row("acme.trace")!.querySelector("select")!;
    expect([...trace.options].map((o) => [o.textContent, o.title])).toEqual([['"off"', "Quiet"], ['"on"', "Loud"]]);
    await act(async () => {
      trace.value = "1";
      trace.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(toasts().at(-1)).toBe("Could not save acme.trace: read-only folder");

    await act(async () => button("User").click());
    expect(row("acme.level")!.textContent).toContain("(Overridden by workspace settings.)");
    act(() => root.unmount());
    host.remove();
  });

  it("an @ext: search shows only that extension's settings", async () => {
    const { host, root } = await setup();
    const search = host.querySelector<HTMLInputElement>(".zv-settings-search")!;
    await act(async () => typeInto(search, "@ext:ACME.TOOLS loud"));
    expect([...host.querySelectorAll("[data-setting]")].map((r) => r.getAttribute("data-setting"))).toEqual(["acme.level"]);
    await act(async () => typeInto(search, "@ext:other"));
    expect(host.querySelectorAll("[data-setting]")).toHaveLength(0);
    act(() => root.unmount());
    host.remove();
  });
});
