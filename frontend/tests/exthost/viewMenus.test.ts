// @vitest-environment node
import { describe, expect, it } from "vitest";
import { activityContainers, viewContainers } from "../../src/exthost/ExtensionContainers";
import { containerCommands } from "../../src/exthost/containerCommands";
import { parseCommandLink } from "../../src/exthost/commandLinks";
import { extensionIcon, iconPathIn } from "../../src/exthost/extensionIcons";
import { actionLetters, viewItemActions, viewTitleActions } from "../../src/exthost/viewMenus";
import { parseWelcome, welcomeLines } from "../../src/exthost/welcomeContent";

// What extensions' manifests put on their views: title and item menus, welcome content, icons,
// view containers, and the command links they run.

const dir = "/ext/pub.fruit-1.0.0";
const manifest = {
  contributes: {
    commands: [
      { command: "fruit.refresh", title: "Refresh Fruit", icon: "$(refresh)" },
      { command: "fruit.add", title: { value: "Add Fruit" }, icon: { light: "media/add-light.svg", dark: "./media/add-dark.svg" } },
      { command: "fruit.sort", title: "Sort Fruit" },
      { command: "fruit.clear", title: "Clear Basket" },
      { command: "fruit.eat", title: "Eat", icon: "$(smiley)" },
      { command: "fruit.peel", title: "Peel" },
    ],
    menus: {
      "view/title": [
        { command: "fruit.clear", when: "view == fruit.basket", group: "2_edit@1" },
        { command: "fruit.sort", when: "view == fruit.basket", group: "1_order" },
        { command: "fruit.add", when: "view == fruit.basket", group: "navigation@2" },
        { command: "fruit.refresh", when: "view == fruit.basket", group: "navigation@1" },
        { command: "fruit.other", when: "view == fruit.other", group: "navigation" },
        { command: "fruit.hidden", when: "view == fruit.basket && fruitBusy", group: "navigation" },
        { when: "view == fruit.basket" },
      ],
      "view/item/context": [
        { command: "fruit.eat", when: "view == fruit.basket && viewItem == ripe", group: "inline" },
        { command: "fruit.peel", when: "view == fruit.basket && viewItem =~ /^(ripe|green)$/", group: "1_prep" },
        { command: "fruit.clear", when: "view == fruit.other", group: "inline" },
      ],
    },
    viewsWelcome: [
      { view: "fruit.basket", contents: "The basket is empty.\n[Add Fruit](command:fruit.add)" },
      { view: "fruit.basket", contents: "Signed in only.", when: "fruitSignedIn" },
      { view: "fruit.other", contents: "Not this one." },
    ],
    viewsContainers: {
      activitybar: [
        { id: "fruitStand", title: "Fruit Stand", icon: "media/stand.svg" },
        { id: "emptyStand", title: "Empty", icon: "$(package)" },
        { id: "hiddenStand", title: "Hidden", icon: "$(eye)" },
      ],
      panel: [{ id: "fruitLog", title: "Fruit Log", icon: "$(output)" }, { id: "fruitStand", title: "Second Stand" }],
      secondarySidebar: [{ id: "fruitScale", title: "Fruit Scale", icon: "$(dashboard)" }],
    },
    views: {
      fruitStand: [{ id: "fruit.basket", name: "Basket" }],
      fruitLog: [{ id: "fruit.log", name: "Log" }],
      fruitScale: [{ id: "fruit.scale", name: "Scale", type: "webview" }],
      explorer: [{ id: "fruit.peel", name: "Peel" }],
      nowhere: [{ id: "fruit.lost", name: "Lost" }],
      hiddenStand: [{ id: "fruit.secret", name: "Secret", when: "fruitSecret" }],
    },
  },
};
const sources = [{ dir, manifest }, { dir: "/ext/none", manifest: null }, { dir: "/ext/bare", manifest: { contributes: {} } }];

describe("view menus", () => {
  it("title actions: the navigation group as buttons in their order, then the rest by group, each while its when holds", () => {
    expect(viewTitleActions(sources, "fruit.basket")).toEqual([
      { command: "fruit.refresh", title: "Refresh Fruit", icon: { codicon: "refresh" }, inline: true },
      { command: "fruit.add", title: "Add Fruit", icon: { light: `${dir}/media/add-light.svg`, dark: `${dir}/media/add-dark.svg` }, inline: true },
      { command: "fruit.sort", title: "Sort Fruit", icon: undefined, inline: false },
      { command: "fruit.clear", title: "Clear Basket", icon: undefined, inline: false },
    ]);
    expect(viewTitleActions(sources, "fruit.other")).toEqual([{ command: "fruit.other", title: "fruit.other", icon: undefined, inline: true }]);
    expect(viewTitleActions(sources, "fruit.none")).toEqual([]);
  });

  it.each([
    ["ripe", ["fruit.eat:inline", "fruit.peel:menu"]],
    ["green", ["fruit.peel:menu"]],
    ["rotten", []],
    [undefined, []],
  ])("item actions for contextValue %s", (contextValue, expected) => {
    expect(viewItemActions(sources, "fruit.basket", contextValue).map((a) => `${a.command}:${a.inline ? "inline" : "menu"}`)).toEqual(expected);
  });

  it("a button without an icon shows the first two letters of its title", () => {
    expect([actionLetters("Sort Fruit"), actionLetters("… x"), actionLetters("$(x)"), actionLetters("Éa")]).toEqual(["So", "x", "x", "Éa"]);
  });
});

describe("extension icons", () => {
  it.each([
    ["media/a.svg", `${dir}/media/a.svg`],
    ["./media/a.svg", `${dir}/media/a.svg`],
    ["/abs/a.png", "/abs/a.png"],
    ["file:///abs/a%20b.png", "/abs/a b.png"],
    ["file:///C:/x.png", "C:/x.png"],
    ["file:///bad%zz.png", "/bad%zz.png"],
    ["https://example.test/a.png", "https://example.test/a.png"],
  ])("%s is at %s", (value, path) => {
    expect(iconPathIn(value, `${dir}/`)).toBe(path);
  });

  it("a theme icon, a single path and a light/dark pair; other values give none", () => {
    expect(extensionIcon("$(smiley)", dir)).toEqual({ codicon: "smiley" });
    expect(extensionIcon("i.png", dir)).toEqual({ light: `${dir}/i.png`, dark: `${dir}/i.png` });
    expect(extensionIcon({ light: "l.png", dark: "/d.png" }, dir)).toEqual({ light: `${dir}/l.png`, dark: "/d.png" });
    expect([extensionIcon("", dir), extensionIcon({ light: "l.png" }, dir), extensionIcon(7, dir), extensionIcon(null, dir)]).toEqual([undefined, undefined, undefined, undefined]);
  });
});

describe("welcome content", () => {
  it("shows the view's entries whose when holds", () => {
    const holds = (when: string | null | undefined) => when === undefined;
    expect(welcomeLines(sources, "fruit.basket", holds)).toEqual([{ parts: [{ text: "The basket is empty." }] }, { button: "Add Fruit", target: "command:fruit.add" }]);
    expect(welcomeLines(sources, "fruit.basket", () => true)).toHaveLength(3);
    expect(welcomeLines(sources, "fruit.none")).toEqual([]);
  });

  it.each([
    ["[Open](command:a.b)", [{ button: "Open", target: "command:a.b" }]],
    ['  [Docs](https://example.test/docs "The docs")  ', [{ button: "Docs", target: "https://example.test/docs" }]],
    ["Read [the docs](https://x.test) or [run](command:a.run?%5B1%5D).", [{ parts: [{ text: "Read " }, { link: "the docs", target: "https://x.test" }, { text: " or " }, { link: "run", target: "command:a.run?%5B1%5D" }, { text: "." }] }]],
    ["[Evil](javascript:alert(1))", [{ parts: [{ text: "Evil" }, { text: ")" }] }]],
    ["[Local](file:///etc/passwd)", [{ parts: [{ text: "Local" }] }]],
    ["[A](command:a) [B](command:b)", [{ parts: [{ link: "A", target: "command:a" }, { text: " " }, { link: "B", target: "command:b" }] }]],
    ["one\n\n  \r\ntwo", [{ parts: [{ text: "one" }] }, { parts: [{ text: "two" }] }]],
    ["[](command:)", [{ parts: [{ text: "" }] }]],
  ])("%j", (contents, lines) => {
    expect(parseWelcome(contents)).toEqual(lines);
  });
});

describe("command links", () => {
  it.each([
    ["command:a.b", { id: "a.b", args: [] }],
    ["command:a.b?%5B1%2C%22x%22%5D", { id: "a.b", args: [1, "x"] }],
    ["command:a.b?%7B%22k%22%3A1%7D", { id: "a.b", args: [{ k: 1 }] }],
    ["COMMAND:a", { id: "a", args: [] }],
    ["command:a?not-json", null],
    ["command:a?%zz", null],
    ["command:", null],
    ["https://x.test", null],
  ])("%s", (href, link) => {
    expect(parseCommandLink(href)).toEqual(link);
  });
});

describe("view containers", () => {
  it("offers a container only while one of its views shows, the activity bar's and the panel's to the primary side bar", () => {
    const stand = { id: "fruitStand", title: "Fruit Stand", icon: { light: `${dir}/media/stand.svg`, dark: `${dir}/media/stand.svg` }, location: "activitybar" };
    const log = { id: "fruitLog", title: "Fruit Log", icon: { codicon: "output" }, location: "panel" };
    expect(activityContainers(sources)).toEqual([stand, log]);
    expect(viewContainers(sources).map((c) => [c.id, c.location])).toEqual([["fruitStand", "activitybar"], ["fruitLog", "panel"], ["fruitScale", "secondarySidebar"]]);
  });

  it("each container and view has a command that shows it where it lives", async () => {
    const { uiStore } = await import("../../src/ui/useUi");
    const list = containerCommands([manifest]);
    const ids = list.map((c) => c.id);
    expect(ids).toEqual(expect.arrayContaining(["workbench.view.extension.fruitStand", "workbench.view.extension.fruitScale", "fruit.basket.focus", "fruit.scale.focus", "fruit.log.focus", "fruit.peel.focus", "fruit.secret.focus"]));
    expect(ids).not.toContain("fruit.lost.focus");
    const run = (id: string) => list.find((c) => c.id === id)!.run();
    const where = () => {
      const s = uiStore.get();
      return { side: s.sidebarVisible ? s.sidebarView : null, right: s.rightDockVisible ? s.rightDockView : null };
    };
    uiStore.update({ sidebarVisible: false, sidebarView: "search", rightDockVisible: false, rightDockView: "activity" });
    run("fruit.scale.focus");
    expect(where()).toEqual({ side: null, right: "ext:fruitScale" });
    run("fruit.log.focus");
    expect(where()).toEqual({ side: "ext:fruitLog", right: "ext:fruitScale" });
    run("workbench.view.extension.fruitStand");
    run("workbench.view.extension.fruitStand"); // showing what shows already keeps it shown
    expect(where().side).toBe("ext:fruitStand");
    run("fruit.peel.focus");
    expect(where().side).toBe("explorer");
  });
});
