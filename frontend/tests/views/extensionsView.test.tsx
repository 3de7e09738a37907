import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import type { PaneProps } from "../../src/dock/paneTypes";
import { ExtensionDetailsPane, ExtensionsView } from "../../src/views/extensions/ExtensionsView";
import { detailsFor, registerExtensionDetails, registerExtensionsSection, visibleSections } from "../../src/services/extensions/sections";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const fruit = ["apple", "pear"];
const tools = ["hammer"];
const listSection = (id: string, order: number, rows: string[]) =>
  registerExtensionsSection({
    id,
    order,
    component: ({ search }) => <ul data-section={id}>{rows.filter((r) => r.includes(search)).map((r) => <li key={r}>{r}</li>)}</ul>,
    matches: (search) => rows.some((r) => r.includes(search)),
  });

listSection("tools", 20, tools);
listSection("fruit", 10, fruit);

function input(root: HTMLElement, text: string): void {
  const box = root.querySelector("input")!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(box, text);
    box.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the Extensions view frame", () => {
  it("orders sections and hides those without matches while searching", () => {
    expect(visibleSections("").map((s) => s.id)).toEqual(["fruit", "tools"]);
    expect(visibleSections("ham").map((s) => s.id)).toEqual(["tools"]);
    expect(visibleSections("  ").map((s) => s.id)).toEqual(["fruit", "tools"]);

    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    act(() => root.render(<ExtensionsView />));
    expect([...host.querySelectorAll("[data-section]")].map((e) => e.getAttribute("data-section"))).toEqual(["fruit", "tools"]);
    input(host, "pe");
    expect([...host.querySelectorAll("[data-section]")].map((e) => e.getAttribute("data-section"))).toEqual(["fruit"]);
    expect(host.textContent).toContain("pear");
    input(host, "zzz");
    expect(host.querySelectorAll("[data-section]").length).toBe(0);
    expect(host.textContent).toContain("No extensions match “zzz”.");
    act(() => root.unmount());
    host.remove();
  });

  it("chooses the details content by the longest id prefix", () => {
    const Plugin = () => <p>plugin details</p>;
    const Skill = () => <p>skill details</p>;
    const SkillUser = () => <p>user skill details</p>;
    registerExtensionDetails("plugin:", Plugin);
    registerExtensionDetails("skill:", Skill);
    registerExtensionDetails("skill:user:", SkillUser);
    expect(detailsFor("plugin:acme.hello")).toBe(Plugin);
    expect(detailsFor("skill:user:pdf")).toBe(SkillUser);
    expect(detailsFor("skill:plugin:acme:pdf")).toBe(Skill);
    expect(detailsFor("ext:x.y")).toBeUndefined();

    const host = document.createElement("div");
    const root = createRoot(host);
    const props = (id: string): PaneProps => ({ id: "p1", type: "extension", params: { id }, title: "Extension" });
    act(() => root.render(<ExtensionDetailsPane {...props("plugin:acme.hello")} />));
    expect(host.textContent).toBe("plugin details");
    act(() => root.render(<ExtensionDetailsPane {...props("agent:claude")} />));
    expect(host.textContent).toBe("No details for agent:claude.");
    act(() => root.unmount());
  });
});
