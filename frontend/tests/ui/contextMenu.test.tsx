import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ContextMenuHost } from "../../src/ui/ContextMenuHost";
import { closeContextMenu, isContextMenuOpen, openMenuAt, type MenuItem } from "../../src/ui/contextMenu";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
let ran: string[];

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(<ContextMenuHost />));
  ran = [];
});

afterEach(() => {
  act(() => closeContextMenu());
  act(() => root.unmount());
  host.remove();
});

/** Manage > Themes > Color Theme > three themes: three levels, as the Manage menu has. */
function openThreeLevels(): void {
  const themes: MenuItem[] = ["Dark", "Light", "High Contrast"].map((label) => ({ label, checked: label === "Dark", run: () => ran.push(label) }));
  const items: MenuItem[] = [
    { label: "Settings", run: () => ran.push("Settings") },
    "separator",
    { label: "Themes", submenu: [{ label: "Color Theme", submenu: themes }, { label: "File Icon Theme", disabled: true }] },
  ];
  act(() => openMenuAt(10, 10, items));
}

const menus = () => [...document.querySelectorAll<HTMLElement>(".zv-menu")];
const row = (label: string) => [...document.querySelectorAll<HTMLElement>(".zv-menu-item")].find((el) => el.querySelector(".zv-menu-label")?.textContent === label)!;
const focusedLabels = () => menus().map((m) => m.querySelector(".zv-focused .zv-menu-label")?.textContent ?? null);

/** Moves the pointer from one element onto another, as the browser reports it. */
function pointer(from: Element | null, to: Element): void {
  act(() => {
    from?.dispatchEvent(new MouseEvent("mouseout", { bubbles: true, relatedTarget: to }));
    to.dispatchEvent(new MouseEvent("mouseover", { bubbles: true, relatedTarget: from }));
  });
}

function key(name: string): void {
  act(() => {
    (document.activeElement as HTMLElement).dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  });
}

describe("nested menus", () => {
  it("open under the pointer level by level and run the item clicked in the third", () => {
    openThreeLevels();
    pointer(document.body, row("Themes"));
    expect(menus()).toHaveLength(2);
    pointer(row("Themes"), row("Color Theme"));
    expect(menus()).toHaveLength(3);
    pointer(row("Color Theme"), row("Light"));
    expect(focusedLabels()).toEqual(["Themes", "Color Theme", "Light"]);
    act(() => row("Light").click());
    expect(ran).toEqual(["Light"]);
    expect(isContextMenuOpen()).toBe(false);
  });

  it("keep a submenu out of its item, so the item keeps its own name and colours", () => {
    openThreeLevels();
    pointer(document.body, row("Themes"));
    expect(row("Themes").textContent).toBe("Themes");
    expect(row("Themes").contains(row("Color Theme"))).toBe(false);
    expect(row("Themes").getAttribute("aria-expanded")).toBe("true");
  });

  it("close a submenu when the pointer moves to an item without one", () => {
    openThreeLevels();
    pointer(document.body, row("Themes"));
    pointer(row("Themes"), row("Color Theme"));
    pointer(row("Color Theme"), row("File Icon Theme"));
    expect(menus()).toHaveLength(2);
    pointer(row("File Icon Theme"), row("Settings"));
    expect(menus()).toHaveLength(1);
  });

  it("walk down and back with the keys, and run with Enter", () => {
    openThreeLevels();
    expect(document.activeElement).toBe(menus()[0]);
    key("ArrowDown");
    key("ArrowDown");
    expect(focusedLabels()).toEqual(["Themes"]);
    key("ArrowRight");
    expect(menus()).toHaveLength(2);
    expect(document.activeElement).toBe(menus()[1]);
    expect(focusedLabels()).toEqual(["Themes", "Color Theme"]);
    key("Enter");
    expect(document.activeElement).toBe(menus()[2]);
    expect(focusedLabels()).toEqual(["Themes", "Color Theme", "Dark"]);
    key("ArrowLeft");
    expect(menus()).toHaveLength(2);
    expect(document.activeElement).toBe(menus()[1]);
    key("ArrowRight");
    key("ArrowDown");
    key("ArrowDown");
    key("ArrowDown"); // wraps to the first
    key("ArrowDown");
    key("Enter");
    expect(ran).toEqual(["Light"]);
    expect(isContextMenuOpen()).toBe(false);
  });

  it("skip disabled items and separators, and close from the top level with Escape", () => {
    openThreeLevels();
    key("ArrowDown");
    key("ArrowRight"); // Settings has no submenu
    expect(menus()).toHaveLength(1);
    key("ArrowRight"); // still nothing
    key("ArrowDown");
    key("ArrowRight");
    key("ArrowDown"); // File Icon Theme is disabled: stays on Color Theme
    expect(focusedLabels()).toEqual(["Themes", "Color Theme"]);
    key("Escape");
    expect(menus()).toHaveLength(1);
    key("Escape");
    expect(isContextMenuOpen()).toBe(false);
  });

  it("moves keys to the submenu the pointer entered", () => {
    openThreeLevels();
    pointer(document.body, row("Themes"));
    pointer(row("Themes"), row("Color Theme"));
    expect(document.activeElement).toBe(menus()[1]);
    key("ArrowRight");
    expect(document.activeElement).toBe(menus()[2]);
    key("Enter");
    expect(ran).toEqual(["Dark"]);
  });
});
