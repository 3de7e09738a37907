// End-to-end: how the canvas shares its space: agents launched beside editors, Tidy and Reset
// Layout, window resizes, tabs, the status bar and the loading sign of a new editor.
import assert from "node:assert/strict";
import { symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("layout");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const SHOTS = join(import.meta.dirname, "..", "test-results");
// The smallest cell the layout gives a pane (a terminal of about 40 columns and 8 rows).
const READABLE = { width: 320, height: 180, cols: 40 };
const RED_PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

/** A folder with a few files, fake Claude Code and Codex on a private PATH, and a fresh home. */
function scene() {
  const folder = tempDir("zuvo-e2e-layout-");
  for (const [name, text] of [["app.ts", "export const app = 1;\n"], ["main.ts", "import { app } from './app';\n"], ["README.md", "# demo\n"]]) writeFileSync(join(folder, name), text);
  writeFileSync(join(folder, "red.png"), Buffer.from(RED_PIXEL, "base64"));
  const bin = tempDir("zuvo-e2e-layout-bin-");
  for (const id of ["claude", "codex"]) symlinkSync(join(FAKES, id), join(bin, id));
  writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  const home = tempDir("zuvo-e2e-layout-home-");
  const env = { ZUVO_OPEN_PATH: folder, PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, SHELL: join(bin, "bash"), PS1: "$ ", FAKE_AGENT_LOG: join(home, "fake-agents.log") };
  return { folder, env };
}

/** The grid and floating groups of the canvas: their panes' titles and sizes. */
const groups = (page) =>
  page.evaluate(() =>
    window.__zuvoDock.groups
      .filter((g) => g.id !== "zuvo-panel")
      .map((g) => ({ id: g.id, where: g.api.location.type, width: Math.round(g.api.width), height: Math.round(g.api.height), panes: g.panels.map((p) => p.title) })),
  );

async function openFiles(page, folder, names) {
  for (const name of names) {
    await page.locator(`.zv-tree-entry[data-path="${join(folder, name)}"]`).dblclick();
    await page.locator(`.zv-editor-pane[data-path="${join(folder, name)}"]`).waitFor();
  }
}

/** Launches the Pair preset from the palette and waits for both agent panes. */
async function launchPair(page) {
  await runFromPalette(page, "Preset: Pair");
  const launcher = page.getByRole("dialog", { name: "Launch agents" });
  const button = launcher.getByRole("button", { name: "Launch 2 agents" });
  await until(() => button.isEnabled(), "the launcher to find the agents", 20_000);
  await button.click();
  await launcher.waitFor({ state: "detached" });
  await until(async () => (await page.locator(".zv-session-pane[data-session-id]:not([data-session-id=''])").count()) === 2, "two agent sessions", 20_000);
}

/** Each tab strip: whether the library marks hidden tabs, and tabs not wholly inside their strip. */
const clippedTabs = (page) =>
  page.locator(".dv-groupview").evaluateAll((views) =>
    views.flatMap((view) => {
      const strip = view.querySelector(".dv-tabs-container");
      if (!strip || view.clientWidth === 0) return [];
      const box = strip.getBoundingClientRect();
      const cut = [...strip.querySelectorAll(".dv-tab")].filter((t) => {
        const r = t.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5;
      });
      const marker = view.querySelector(".dv-tabs-overflow-dropdown-root");
      return [...cut.map((t) => `cut: ${t.textContent}`), ...(marker ? [`marker in a ${view.clientWidth} px group`] : [])];
    }),
  );

/** The terminals' sizes as drawn (columns x rows) by session id. */
const terminalSizes = (page) =>
  page.locator(".zv-session-pane").evaluateAll((panes) => panes.map((p) => ({ id: p.dataset.sessionId, cols: Number(p.querySelector(".zv-terminal")?.dataset.cols), rows: Number(p.querySelector(".zv-terminal")?.dataset.rows) })));

function assertReadable(cells, what) {
  for (const cell of cells) assert.ok(cell.width >= READABLE.width && cell.height >= READABLE.height, `${what}: ${JSON.stringify(cell)} is below a readable size`);
}

describe("layout", () => {
  it("launches a pair beside the editors without splitting them; Tidy keeps that; Reset Layout returns to the default", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
      await openFiles(page, folder, ["app.ts", "main.ts"]);
      assert.deepEqual((await groups(page)).map((g) => g.panes), [["app.ts", "main.ts"]]);

      await launchPair(page);
      const afterLaunch = await groups(page);
      await page.screenshot({ path: join(SHOTS, "layout-pair.png") });
      assert.deepEqual(afterLaunch.map((g) => g.panes), [["app.ts", "main.ts"], ["Claude Code · Architect"], ["Codex CLI · Implementation"]], "the editor group stays whole");
      assertReadable(afterLaunch, "after the launch");
      await until(async () => (await terminalSizes(page)).every((s) => s.cols >= READABLE.cols), "terminals of a readable width");
      await until(async () => (await clippedTabs(page)).length === 0, "every tab whole and no overflow marker").catch(async (e) => assert.fail(`${e.message}: ${await clippedTabs(page)}`));

      // A mess made by hand: an agent dragged next to the editors as a tab, another floated.
      await page.evaluate(() => {
        const dock = window.__zuvoDock;
        const [editors, claude, codex] = dock.groups.filter((g) => g.id !== "zuvo-panel");
        claude.panels[0].api.moveTo({ group: editors, position: "center" });
        dock.addFloatingGroup(codex.panels[0]);
      });
      await page.keyboard.press("Escape");
      await runFromPalette(page, "Tidy Layout");
      const tidied = await groups(page);
      assert.deepEqual(tidied.filter((g) => g.where === "grid").map((g) => g.panes), [["app.ts", "main.ts"], ["Claude Code · Architect"]], "the editors keep their group and the agent gets a cell");
      assert.deepEqual(tidied.filter((g) => g.where === "floating").map((g) => g.panes), [["Codex CLI · Implementation"]], "Tidy leaves floating panes where they are");
      assertReadable(tidied.filter((g) => g.where === "grid"), "after Tidy Layout");

      // Reset: the panel hidden, floating panes back, editors in one group, each agent in a cell.
      await page.keyboard.press("Control+Backquote");
      await until(() => page.evaluate(() => window.__zuvoDock.panels.some((p) => p.group.id === "zuvo-panel")), "a terminal in the panel");
      await runFromPalette(page, "Reset Layout");
      const reset = await groups(page);
      await page.screenshot({ path: join(SHOTS, "layout-reset.png") });
      assert.deepEqual(reset.map((g) => [g.where, g.panes]), [["grid", ["app.ts", "main.ts"]], ["grid", ["Claude Code · Architect"]], ["grid", ["Codex CLI · Implementation"]]]);
      assertReadable(reset, "after Reset Layout");
      assert.equal(await page.evaluate(() => window.__zuvoDock.isEdgeGroupVisible("bottom")), false, "the panel is hidden");
      const canvas = await page.locator(".zv-canvas-dock").boundingBox();
      const area = reset.reduce((sum, g) => sum + g.width * g.height, 0);
      assert.ok(area >= 0.97 * canvas.width * canvas.height, "the cells fill the canvas");
      // The terminals lived through both rebuilds: the same sessions, still running.
      const sessions = (await terminalSizes(page)).map((s) => s.id).filter(Boolean).sort();
      assert.equal(sessions.length, 3);
      assert.equal(await page.locator(".zv-session-pane[data-phase=live]").count(), 3);
    });
  });

  it("gives a pane opened beside a small group a tab rather than an unreadable strip", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      await page.setViewportSize({ width: 1000, height: 650 });
      await openFiles(page, folder, ["app.ts"]);
      // Shells one after the other, each "auto": the fourth no longer fits beside the others.
      for (let i = 0; i < 4; i++) await runFromPalette(page, "New Terminal in Editor Area");
      await until(async () => (await page.locator(".zv-session-pane[data-phase=live]").count()) === 4, "four shells");
      const cells = await groups(page);
      await page.screenshot({ path: join(SHOTS, "layout-auto-small.png") });
      assertReadable(cells, "after opening four terminals at 1000 x 650");
      await until(async () => (await terminalSizes(page)).every((s) => s.cols >= READABLE.cols), "terminals of a readable width");
    });
  });

  it("opens a file in the editor area, not beside the terminal, while the panel's terminal has the keyboard", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      await page.keyboard.press("Control+Backquote");
      await page.locator(".zv-session-pane[data-phase=live]").waitFor({ timeout: 40_000 });
      const where = (name) =>
        page.evaluate((path) => {
          const pane = window.__zuvoDock.panels.find((p) => p.params?.path === path);
          return pane ? (pane.group.id === "zuvo-panel" ? "panel" : pane.group.api.location.type) : null;
        }, join(folder, name));
      // A click opens a preview, a double click a pane of its own: both go to the editor area.
      await page.locator(`.zv-tree-entry[data-path="${join(folder, "app.ts")}"]`).click();
      await page.locator(`.zv-editor-pane[data-path="${join(folder, "app.ts")}"]`).waitFor();
      assert.equal(await where("app.ts"), "grid");
      await page.locator(".zv-session-pane .xterm").click();
      await page.locator(`.zv-tree-entry[data-path="${join(folder, "main.ts")}"]`).dblclick();
      await page.locator(`.zv-editor-pane[data-path="${join(folder, "main.ts")}"]`).waitFor();
      assert.equal(await where("main.ts"), "grid");
      assert.equal(await page.evaluate(() => window.__zuvoDock.panels.filter((p) => p.group.id === "zuvo-panel").map((p) => p.view.contentComponent).join()), "session", "the panel keeps only its terminal");
    });
  });

  it("keeps the panel's share of the window over resizes, and the terminal follows each size", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }, program) => {
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.keyboard.press("Control+Backquote");
      await page.locator(".zv-session-pane").waitFor({ timeout: 10_000 }).catch(() => {
        throw new Error("Ctrl+` opened no terminal pane");
      });
      // Under a loaded sanitizer build the shell can take a while to draw its prompt.
      await page.locator(".zv-session-pane[data-phase=live]").waitFor({ timeout: 40_000 }).catch(async () => {
        const phases = await page.locator(".zv-session-pane").evaluateAll((els) => els.map((el) => el.getAttribute("data-phase")));
        const listed = (await callCommand(program.bridge, "terminal_list")).body;
        throw new Error(`no live terminal: panes ${JSON.stringify(phases)}, terminals ${JSON.stringify(listed)}`);
      });
      const measure = () =>
        page.evaluate(() => ({
          canvas: document.querySelector(".zv-canvas-dock").clientHeight,
          panel: window.__zuvoDock.getEdgeGroup("bottom").height,
        }));
      const large = await measure();
      /** The terminal's size once the emulator and the program's terminal agree on one that `fits`. */
      const settledSize = (what, fits) =>
        until(async () => {
          const [s] = await terminalSizes(page);
          const listed = (await callCommand(program.bridge, "terminal_list")).body.find((x) => String(x.id) === s.id);
          return listed && listed.cols === s.cols && listed.rows === s.rows && fits(s) && s;
        }, `the terminal's size ${what}`);
      const first = await settledSize("at 1600 x 1000", () => true);
      const sizes = [];
      for (const [width, height] of [[1000, 650], [1600, 1000]]) {
        await page.setViewportSize({ width, height });
        await until(async () => {
          const now = await measure();
          return Math.abs(now.panel / now.canvas - large.panel / large.canvas) < 0.02 && now;
        }, `the panel's share at ${width} x ${height}`);
        // The emulator fits the new size, and the program's terminal gets the same size.
        const small = width < 1600;
        sizes.push(await settledSize(`at ${width} x ${height}`, (s) => (small ? s.cols < first.cols && s.rows < first.rows : s.cols === first.cols && s.rows === first.rows)));
        await page.screenshot({ path: join(SHOTS, `layout-resize-${width}.png`) });
      }
      const back = await measure();
      assert.ok(Math.abs(back.panel - large.panel) <= 2, `growing back restores the panel (${large.panel} → ${back.panel})`);
      assert.ok(sizes[0].rows >= 5, `the panel keeps a usable terminal in the small window: ${JSON.stringify(sizes)}`);
    });
  });

  it("shows the cursor items only for a text editor in front, on one status line at 1024 px; a new editor shows it is loading", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      await page.setViewportSize({ width: 1024, height: 700 });
      // Hold back the code editor's chunk: the pane says it is loading meanwhile.
      let release;
      const held = new Promise((r) => (release = r));
      await page.route(/\/assets\/monaco[^/]*\.js$/, async (route) => {
        await held;
        await route.continue();
      });
      await page.locator(`.zv-tree-entry[data-path="${join(folder, "app.ts")}"]`).dblclick();
      const editor = page.locator(`.zv-editor-pane[data-path="${join(folder, "app.ts")}"]`);
      await editor.locator(".zv-pane-loading", { hasText: "Loading…" }).waitFor();
      release();
      await editor.locator(".view-lines").getByText("export const app").waitFor();
      assert.equal(await editor.locator(".zv-pane-loading").count(), 0);

      await editor.locator(".view-lines").click();
      const cursor = page.locator("[data-status=cursor]");
      await cursor.waitFor();
      await openFiles(page, folder, ["red.png"]);
      await until(async () => (await cursor.count()) === 0, "the cursor items to go while the picture is in front");
      await page.locator(".dv-tab", { hasText: "app.ts" }).click();
      await cursor.waitFor();
      await openFiles(page, folder, ["main.ts", "README.md"]);
      await until(async () => (await clippedTabs(page)).length === 0, "four tabs whole in a wide group").catch(async (e) => assert.fail(`${e.message}: ${await clippedTabs(page)}`));

      // With the cursor items and the machine load showing, every item stays on one line inside the bar.
      const bar = page.locator(".zv-statusbar");
      const lines = await bar.evaluate((el) => {
        const box = el.getBoundingClientRect();
        return [...el.children]
          .filter((c) => c.getClientRects().length > 0 && c.textContent.trim())
          .map((c) => {
            const r = c.getBoundingClientRect();
            // Each run of text in one box: a wrapped one gives a box per line.
            const walker = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
            let lines = 1;
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
              if (!node.textContent.trim()) continue;
              const range = document.createRange();
              range.selectNodeContents(node);
              lines = Math.max(lines, new Set([...range.getClientRects()].map((x) => Math.round(x.top))).size);
            }
            return { text: c.textContent.trim(), lines, inside: r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.right <= box.right + 1 };
          });
      });
      await page.screenshot({ path: join(SHOTS, "layout-statusbar-1024.png") });
      for (const item of lines) assert.ok(item.lines === 1 && item.inside, `status item ${JSON.stringify(item)}`);
      assert.ok(await page.getByRole("button", { name: /notification/i }).isVisible(), "the notifications bell is on the bar");
    });
  });

  it("opens a file behind a maximised agent without undoing it, and restoring brings back the column widths", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
      await openFiles(page, folder, ["app.ts"]);
      await launchPair(page);
      // The user's own column widths: the editors made narrow by hand.
      await page.evaluate(() => window.__zuvoDock.groups.find((g) => g.panels.some((p) => p.title === "app.ts")).api.setSize({ width: 400 }));
      const before = await groups(page);
      await page.evaluate(() => window.__zuvoDock.panels.find((p) => p.title === "Claude Code · Architect").api.setActive());
      await runFromPalette(page, "Maximize / Restore Pane");
      assert.equal(await page.evaluate(() => window.__zuvoDock.hasMaximizedGroup()), true);
      await page.evaluate(() => window.__zuvoDock.panels.find((p) => p.title === "Claude Code · Architect").api.setActive());
      await openFiles(page, folder, ["main.ts"]);
      assert.equal(await page.evaluate(() => window.__zuvoDock.hasMaximizedGroup()), true, "opening a file keeps the pane maximised");
      await runFromPalette(page, "Maximize / Restore Pane");
      assert.equal(await page.evaluate(() => window.__zuvoDock.hasMaximizedGroup()), false);
      const after = await groups(page);
      assert.deepEqual(after.map((g) => [g.width, g.height]), before.map((g) => [g.width, g.height]), "the cells keep their sizes");
    });
  });
});
