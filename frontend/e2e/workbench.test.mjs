// End-to-end: the workbench against the real program, headless.
import assert from "node:assert/strict";
import { mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("workbench");
const withProgram = suite.withProgram;

const toastTexts = (page) => page.locator(".zv-toast").allInnerTexts();

/** Picks a colour theme the way a user does: Manage > Themes > Color Theme > the theme. */
async function pickTheme(page, label) {
  await page.getByRole("button", { name: "Manage" }).click();
  await page.getByRole("menuitem", { name: "Themes", exact: true }).hover();
  await page.getByRole("menuitem", { name: "Color Theme", exact: true }).hover();
  await page.getByRole("menuitemcheckbox", { name: label, exact: true }).click();
}

/** The same path with the keys only: up from the bottom of the Manage menu, right into each level. */
async function pickThemeByKeys(page, label) {
  await page.getByRole("button", { name: "Manage" }).click();
  await page.keyboard.press("ArrowUp"); // the last item: Themes
  await page.keyboard.press("ArrowRight"); // Color Theme
  await page.keyboard.press("ArrowRight"); // the first theme
  for (let i = 0; i < 3 && (await page.locator(".zv-menu-item.zv-focused").last().innerText()) !== label; i++) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
}

const FAKE_AGENTS = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");

/** A private PATH with the fake Claude Code, a "bash" that skips start-up files, and a fresh home. */
function shellAndAgentEnv() {
  const bin = tempDir("zuvo-e2e-bin-");
  symlinkSync(join(FAKE_AGENTS, "claude"), join(bin, "claude"));
  writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  const home = tempDir("zuvo-e2e-home-");
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, SHELL: join(bin, "bash"), PS1: "$ ", FAKE_AGENT_LOG: join(home, "fake-agents.log") };
}

/** Opens a title bar or activity bar menu until `item` shows in it (agent detection may still run). */
async function menuWith(page, button, item) {
  await until(async () => {
    if (await page.locator(".zv-menu").count()) await page.keyboard.press("Escape");
    await button.click();
    return (await page.getByRole("menuitem", { name: item }).count()) > 0;
  }, `${String(item)} in the menu`, 20_000);
}

describe("workbench", () => {
  it("starts without a folder", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      assert.equal(await page.locator(".zv-command-center").innerText(), "ZUVOFORGE");
      assert.match(await page.locator(".zv-sidebar").first().innerText(), /Open a folder to browse files/);
      assert.equal(await page.locator(".zv-trust-banner").count(), 0);
      assert.equal(await page.evaluate(() => "__ZUVO_INVOKE_KEY__" in window && window.__ZUVO_INVOKE_KEY__ !== undefined), false);
      assert.equal(await page.title(), "ZUVOFORGE");
      // Views still to come have no button: a click on one would open a blank side bar.
      const bar = page.getByRole("navigation", { name: "Activity Bar" });
      assert.deepEqual(await bar.locator(".zv-activitybar-box").first().getByRole("button").evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-label"))), ["Explorer", "Search", "Source Control", "Run and Debug", "Workspaces", "Team", "VANTOR", "Memory", "Extensions"]);
    });
  });

  it("opens a folder, asks for trust, and keeps the layout over a reload", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const dataDir = tempDir("zuvo-e2e-");
    await withProgram({ dataDir, env: { ZUVO_OPEN_PATH: folder } }, async ({ page }, program) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      assert.match(await banner.innerText(), /Restricted Mode\. Do you trust the files in this folder\?/);
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      // The toast follows the trust write's answer, which may land after the banner has gone.
      await page.locator(".zv-toast", { hasText: "Folder trusted" }).first().waitFor({ timeout: 10_000 });
      assert.ok((await toastTexts(page)).some((t) => t.startsWith("Folder trusted")));

      await page.getByRole("button", { name: "Workspaces" }).click();
      // The layout is saved a while after the last change; reload once it holds the new view.
      await until(async () => {
        const saved = await callCommand(program.bridge, "workspace_session_load");
        return saved.ok && typeof saved.body === "string" && JSON.parse(saved.body).rail?.view === "workspaces";
      }, "the layout saved with the Workspaces view");
      await page.reload();
      await page.waitForSelector("[data-shell=ready]");
      await page.waitForSelector(".zv-sidebar[data-view=workspaces]", { timeout: 10_000 });
      assert.equal(await page.locator(".zv-trust-banner").count(), 0, "trust was remembered");
      // The File menu lists the open folder among the recent ones, disabled.
      const name = folder.split("/").pop();
      await page.getByRole("menuitem", { name: "File", exact: true }).click();
      const recent = page.getByRole("menuitem", { name: `Open Recent: ${name}`, exact: true });
      assert.equal(await recent.getAttribute("aria-disabled"), "true");
      await page.keyboard.press("Escape");
    });
  });

  it("shows a failing command as a toast naming the action", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const missing = join(tempDir("zuvo-e2e-gone-"), "no-such-folder");
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: missing } }, async ({ page }) => {
      const toast = page.locator(".zv-toast-error").first();
      await toast.waitFor({ timeout: 10_000 });
      assert.match(await toast.innerText(), /^Could not open folder: /);
    });
  });

  it("has the window hide a tooltip once a dialog covers its element or the element goes, not while it rests", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      const hides = [];
      await page.route("**/ipc/window_hide_tooltip", (route) => {
        hides.push(Date.now());
        return route.fulfill({ status: 200, contentType: "application/json", body: "null" });
      });
      // A hide is asked once more after the window's tooltip delay (700 ms) while the pointer rests,
      // so a check that nothing more is hidden starts once that repeat has had its time.
      const settled = async () => {
        await page.waitForTimeout(1_500);
        return hides.length;
      };
      await page.locator(".zv-status-brand").hover();
      await page.waitForTimeout(800);
      assert.equal(hides.length, 0, "a tooltip over an element that stays is left alone");

      await runFromPalette(page, "Launch Agents…");
      const launcher = page.getByRole("dialog", { name: "Launch agents" });
      await launcher.waitFor();
      await until(() => hides.length >= 1, "the tooltip hidden under the dialog");
      let seen = await settled();
      assert.ok(seen <= 2, `hidden at most once again while the pointer rests, not ${seen} times`);

      await launcher.getByRole("button", { name: "Detect installed agents again" }).hover();
      await page.waitForTimeout(600);
      assert.equal(hides.length, seen, "a tooltip inside the dialog is left alone");
      await page.keyboard.press("Escape");
      await launcher.waitFor({ state: "detached" });
      await until(() => hides.length > seen, "the tooltip hidden once its button went");
      seen = await settled();

      // A menu opened from its button: the button's tooltip goes with the click, stays away while
      // the pointer rests, and again when the pointer comes back from the menu; a menu item's own
      // place keeps nothing hidden.
      const newAgent = page.getByRole("button", { name: "New Agent" });
      await newAgent.hover();
      await page.waitForTimeout(300);
      assert.equal(hides.length, seen);
      await newAgent.click();
      const menu = page.getByRole("menu");
      await menu.waitFor();
      await until(() => hides.length > seen, "the button's tooltip hidden as its menu opened");
      const opened = seen;
      seen = await settled();
      assert.ok(seen - opened <= 2, `hidden at most once again while the pointer rests, not ${seen - opened} times`);
      await page.waitForTimeout(600);
      assert.equal(hides.length, seen, "nothing more hidden while the pointer rests");
      await menu.getByRole("menuitem").first().hover();
      await page.waitForTimeout(300);
      assert.equal(hides.length, seen);
      await newAgent.hover();
      await until(() => hides.length > seen, "the tooltip kept away when the pointer comes back to the button");
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
    });
  });

  it("shows the whole trust banner with its buttons in windows 1440 and 1024 px wide", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: tempDir("zuvo-e2e-folder-") } }, async ({ page }) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      for (const [width, height] of [[1440, 900], [1024, 700]]) {
        await page.setViewportSize({ width, height });
        const shown = await banner.evaluate((el) => {
          const text = el.querySelector(".zv-trust-text");
          const box = el.getBoundingClientRect();
          const inside = (r) => r.left >= box.left && r.right <= box.right + 0.5 && r.top >= box.top && r.bottom <= box.bottom + 0.5 && r.width > 0;
          return {
            clipped: text.scrollWidth > text.clientWidth || text.scrollHeight > text.clientHeight || !inside(text.getBoundingClientRect()),
            buttons: [...el.querySelectorAll("button")].filter((b) => inside(b.getBoundingClientRect()) && b.scrollWidth <= b.clientWidth).map((b) => b.textContent),
          };
        });
        assert.deepEqual(shown, { clipped: false, buttons: ["Trust this folder", "Stay in Restricted Mode"] }, `at ${width} px`);
      }
      await page.screenshot({ path: join(SHOTS, "trust-banner-1024.png") });
    });
  });

  it("puts the title bar menus that do not fit behind the overflow button, and brings them back when the window widens", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const ALL = ["File", "Edit", "Selection", "View", "Go", "Run", "Agents", "Terminal", "Help"];
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      const bar = page.getByRole("menubar");
      // The menus the bar shows whole inside the title bar's left column, and its overflow button.
      const state = () =>
        bar.evaluate((el) => {
          const column = el.parentElement.getBoundingClientRect();
          const items = [...el.querySelectorAll("[role=menuitem]")];
          const more = items.find((b) => b.classList.contains("zv-menubar-more"));
          return {
            shown: items.filter((b) => b !== more && b.getBoundingClientRect().right <= column.right + 0.5).map((b) => b.textContent),
            clipped: items.filter((b) => b.getBoundingClientRect().right > column.right + 0.5).map((b) => b.textContent || b.getAttribute("aria-label")),
            more: more?.getAttribute("aria-label") ?? null,
          };
        });
      const wide = async () => {
        await page.setViewportSize({ width: 1920, height: 1000 });
        await until(async () => (await state()).more === null, "every menu in the bar");
        assert.deepEqual(await state(), { shown: ALL, clipped: [], more: null });
      };
      await wide();
      // From a wide window down: a menu is either whole in the bar or behind the overflow button, and
      // at 1600 px there is room for all of them.
      for (const width of [1600, 1440, 1280, 1200, 1100, 1024, 900, 800]) {
        await page.setViewportSize({ width, height: 1000 });
        await until(async () => (await state()).clipped.length === 0, `no menu cut off at ${width} px`);
        if (width === 1600) assert.deepEqual((await state()).shown, ALL, "every menu fits at 1600 px");
      }

      await page.setViewportSize({ width: 760, height: 700 });
      await until(async () => (await state()).more !== null, "the overflow button");
      const narrow = await state();
      assert.deepEqual(narrow.clipped, [], "nothing is cut off at the column's edge");
      assert.ok(narrow.shown.length < ALL.length, `${narrow.shown.length} menus shown at 760 px`);
      await bar.getByRole("menuitem", { name: narrow.more }).click();
      const overflow = await page.locator(".zv-menu").last().getByRole("menuitem").allInnerTexts();
      assert.deepEqual([...narrow.shown, ...overflow.map((label) => label.trim())], ALL, "the overflow menu holds the rest, in order");
      await page.getByRole("menuitem", { name: "Help", exact: true }).hover();
      await page.getByRole("menuitem", { name: "About ZUVOFORGE" }).waitFor();
      await page.keyboard.press("Escape");
      await page.keyboard.press("Escape");

      await wide();
    });
  });

  it("switches the theme from the nested Manage menu, recolours the shell, and keeps the choice over a restart", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const dataDir = tempDir("zuvo-e2e-");
    mkdirSync(SHOTS, { recursive: true });
    const titlebarColour = (page) => page.locator(".zv-titlebar").evaluate((el) => getComputedStyle(el).backgroundColor);
    await withProgram({ dataDir }, async ({ page }) => {
      assert.equal(await page.locator("html").getAttribute("data-theme"), "zuvo-dark");
      const dark = await titlebarColour(page);
      await pickTheme(page, "ZUVO Light");
      await page.waitForFunction(() => document.documentElement.dataset.theme === "zuvo-light");
      assert.equal(await page.locator(".zv-menu").count(), 0, "running an item closes the whole menu");
      assert.notEqual(await titlebarColour(page), dark);
      assert.equal(await titlebarColour(page), "rgb(248, 248, 248)");
      await pickThemeByKeys(page, "ZUVO High Contrast");
      await page.waitForFunction(() => document.documentElement.dataset.theme === "zuvo-contrast");
      await pickTheme(page, "ZUVO Light");
      await page.waitForFunction(() => document.documentElement.dataset.theme === "zuvo-light");
    });
    await withProgram({ dataDir }, async ({ page }) => {
      assert.equal(await page.locator("html").getAttribute("data-theme"), "zuvo-light");
    });
  });

  it("shows and hides activity bar icons from the picker and its context menu, and remembers them", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const dataDir = tempDir("zuvo-e2e-");
    const bar = (page) => page.getByRole("navigation", { name: "Activity Bar" });
    await withProgram({ dataDir }, async ({ page }) => {
      await page.keyboard.press("Control+Shift+P");
      const input = page.getByRole("textbox", { name: "Palette input" });
      await input.type("show or hide icons");
      await page.keyboard.press("Enter");
      assert.equal(await page.locator(".zv-palette-title").innerText(), "Show or hide activity bar icons");
      assert.equal(await input.getAttribute("placeholder"), "Pick an icon to show or hide it; Escape when done");
      const row = (label) => page.locator(".zv-palette-row", { hasText: label }).first();
      // The views that exist are offered, Run and Debug among them.
      assert.match(await row("Run and Debug").innerText(), /shown/);
      assert.match(await row("Workspaces").innerText(), /shown/);
      await input.type("workspaces");
      await page.keyboard.press("Enter");
      // The picker comes back for the next icon until Escape.
      await input.waitFor();
      assert.match(await row("Workspaces").innerText(), /hidden/);
      await page.keyboard.press("Escape");
      await input.waitFor({ state: "detached" });
      assert.equal(await bar(page).getByRole("button", { name: "Workspaces" }).count(), 0);
      // The context menu shows the same state and brings one back.
      await bar(page).getByRole("button", { name: "Explorer" }).click({ button: "right" });
      assert.equal(await page.getByRole("menuitemcheckbox", { name: "Workspaces" }).getAttribute("aria-checked"), "false");
      assert.equal(await page.getByRole("menuitem", { name: "Show All Icons" }).count(), 1);
      await page.getByRole("menuitemcheckbox", { name: "Workspaces" }).click();
      await bar(page).getByRole("button", { name: "Workspaces" }).waitFor();
      await bar(page).getByRole("button", { name: "Workspaces" }).click({ button: "right" });
      await page.getByRole("menuitemcheckbox", { name: "Explorer" }).click();
      await page.waitForFunction(() => !document.querySelector('nav[aria-label="Activity Bar"] button[aria-label="Explorer"]'));
    });
    await withProgram({ dataDir }, async ({ page }) => {
      await bar(page).getByRole("button", { name: "Workspaces" }).waitFor();
      await page.waitForFunction(() => !document.querySelector('nav[aria-label="Activity Bar"] button[aria-label="Explorer"]'));
    });
  });

  it("offers Simulate Pane Error only to a program started in developer mode", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      await runFromPalette(page, "open audit log");
      await page.locator(".zv-audit").waitFor({ timeout: 5_000 });
      await page.keyboard.press("Control+Shift+P");
      await page.getByRole("textbox", { name: "Palette input" }).type("developer");
      await page.locator(".zv-palette-row", { hasText: "Reload Window" }).first().waitFor();
      assert.equal(await page.locator(".zv-palette-row", { hasText: "Simulate Pane Error" }).count(), 0);
      await page.keyboard.press("Escape");
    });
  });

  it("makes the active pane fail on request and brings it back with Reload pane", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_DEVELOPER: "1" } }, async ({ page }) => {
      await runFromPalette(page, "open audit log");
      await page.locator(".zv-audit").waitFor({ timeout: 5_000 });
      await runFromPalette(page, "simulate pane error");
      const alert = page.getByRole("alert").filter({ hasText: "Audit Log stopped working" });
      await alert.waitFor({ timeout: 5_000 });
      assert.match(await alert.innerText(), /Simulated error in this pane \(Developer: Simulate Pane Error\)\./);
      assert.match(await alert.innerText(), /The rest of the window keeps working\./);
      await alert.getByRole("button", { name: "Reload pane" }).click();
      await alert.waitFor({ state: "detached" });
      await page.locator(".zv-audit").waitFor({ timeout: 5_000 });
      assert.equal(await page.locator(".zv-error-panel").count(), 0);
    });
  });

  it("maximizes the panel to what the grid leaves and back to its usual height", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      const panelHeight = () => page.evaluate(() => window.__zuvoDock.getEdgeGroup("bottom")?.height ?? null);
      const canvasHeight = () => page.locator(".zv-canvas-dock").evaluate((el) => el.clientHeight);
      await page.keyboard.press("Control+Shift+M"); // the problems pane opens in the panel
      await page.waitForFunction(() => window.__zuvoDock?.isEdgeGroupVisible?.("bottom") === true);
      const usual = await panelHeight();
      // The panel wears the workbench theme and carries its tabs on top.
      const look = await page.evaluate(() => {
        const group = document.querySelector(".dv-groupview-edge");
        const tabs = group.querySelector(".dv-tabs-and-actions-container").getBoundingClientRect();
        const content = group.querySelector(".dv-content-container").getBoundingClientRect();
        return { background: getComputedStyle(group).backgroundColor, canvas: getComputedStyle(document.querySelector(".zv-canvas")).backgroundColor, tabsAbove: tabs.bottom <= content.top + 1 };
      });
      assert.deepEqual(look, { background: look.canvas, canvas: look.canvas, tabsAbove: true });
      await runFromPalette(page, "maximize panel size");
      await page.waitForFunction((h) => window.__zuvoDock.getEdgeGroup("bottom").height > h, usual);
      const grown = await panelHeight();
      const total = await canvasHeight();
      assert.ok(grown >= total - 120 - 2 && grown <= total - 120 + 2, `panel ${grown} px of a ${total} px canvas leaves the grid its 120 px`);
      await runFromPalette(page, "maximize panel size");
      await page.waitForFunction(() => window.__zuvoDock.getEdgeGroup("bottom").height === 280);
    });
  });

  it("offers the detected agents and their sign-in from the title bar and the accounts menu, and opens a terminal in the empty panel", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: shellAndAgentEnv() }, async ({ page }) => {
      await menuWith(page, page.getByRole("button", { name: "New Agent" }), /^Claude Code +· +\S/);
      const entries = await page.locator(".zv-menu-item").allInnerTexts();
      assert.equal(entries.length, 2, entries.join(" | "));
      assert.equal(entries[1], "Launch preset… (Solo / Pair / Trio / Workbench)");
      assert.doesNotMatch(entries[0], /\)$/, "the version's trailing parenthesis is left out");
      await page.keyboard.press("Escape");

      await menuWith(page, page.getByRole("button", { name: "Accounts" }), /^Claude Code: (signed in|not signed in|sign-in not known)$/);
      await page.getByRole("menuitem", { name: /^Claude Code: / }).hover();
      await page.getByRole("menuitem", { name: /^(Open|Sign In) in a Terminal$/ }).waitFor();
      await page.keyboard.press("Escape");

      await page.getByRole("button", { name: "Toggle Panel" }).click();
      await page.locator(".zv-session-pane").waitFor({ timeout: 15_000 });
      const panel = await page.evaluate(() => ({ visible: window.__zuvoDock.isEdgeGroupVisible("bottom"), types: window.__zuvoDock.panels.filter((p) => p.group.id === "zuvo-panel").map((p) => p.view.contentComponent) }));
      assert.deepEqual(panel, { visible: true, types: ["session"] });
    });
  });

  it("asks a failed pane's questions before closing it, and brings a closed pane back", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    // Developer mode makes the pane fail on request.
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ...shellAndAgentEnv(), ZUVO_DEVELOPER: "1" } }, async ({ page }, program) => {
      await page.getByRole("button", { name: "Toggle Panel" }).click();
      await page.locator(".zv-session-pane").waitFor({ timeout: 15_000 });
      await until(async () => (await callCommand(program.bridge, "terminal_list")).body?.some?.((s) => s.running), "a running shell", 15_000);
      await runFromPalette(page, "simulate pane error");
      const alert = page.getByRole("alert").filter({ hasText: "stopped working" });
      await alert.waitFor({ timeout: 5_000 });
      await alert.getByRole("button", { name: "Close pane" }).click();
      const question = page.getByRole("dialog", { name: "Process still running" });
      await question.waitFor({ timeout: 5_000 });
      await question.getByRole("button", { name: "Cancel" }).click();
      await question.waitFor({ state: "detached" });
      assert.equal(await alert.count(), 1, "the pane stays when the question is cancelled");
      assert.ok((await callCommand(program.bridge, "terminal_list")).body.some((s) => s.running));

      await runFromPalette(page, "open audit log");
      await page.locator(".zv-audit").waitFor({ timeout: 5_000 });
      await page.keyboard.press("Control+Shift+W");
      await page.locator(".zv-audit").waitFor({ state: "detached" });
      await page.keyboard.press("Control+Shift+T");
      await page.locator(".zv-audit").waitFor({ timeout: 5_000 });
    });
  });

  it("loads the editor, terminal and PDF components as separate chunks under the page's policy", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      const loaded = await page.evaluate(async () => {
        const c = window.__zuvoComponents;
        const [editor, terminal, pdf] = await Promise.all([c.editor(), c.terminal(), c.pdf()]);
        const el = document.createElement("div");
        el.style.cssText = "width:300px;height:200px";
        document.body.append(el);
        const ed = editor.monaco.editor.create(el, { value: "const a = 1;", language: "typescript" });
        const ok = ed.getValue() === "const a = 1;";
        ed.dispose();
        el.remove();
        return { ok, terminal: typeof terminal.Terminal, pdf: typeof pdf.pdfjs.getDocument };
      });
      assert.deepEqual(loaded, { ok: true, terminal: "function", pdf: "function" });
      const res = await page.request.get(new URL("/pdfjs/cmaps/Identity-H.bcmap", page.url()).href);
      assert.equal(res.status(), 200);
    });
  });
});

