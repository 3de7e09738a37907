// End-to-end: a swarm of eight agents (chat and terminal) and four other panes in a 1024 x 700
// window: every pane, brought to the front, shows its content and its primary control inside its
// own box, and every tab strip draws whole tabs with its count of hidden tabs clear of them; the
// same after the program restarts with the saved layout. A pair launched in the shared
// checkout and one in worktrees: what the launcher says and the brief each agent receives.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { launchAgents, programSuite, runFromPalette, screenshotPath, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("swarm");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
// Claude Code in its chat view, Codex in its terminal: both kinds of agent pane in one swarm.
const SETTINGS = { "agents.claudeView": "chat", "agents.codexView": "terminal" };
// The least a pane's content may keep: a few lines of text.
const MIN_CONTENT_HEIGHT = 48;
// Longer than the workbench waits before it saves a changed layout.
const SAVE_SETTLE_MS = 3000;
const PANE_SETTLE_MS = 15_000;

function scene() {
  const folder = tempDir("zuvo-e2e-swarm-");
  for (const name of ["app.ts", "main.ts"]) writeFileSync(join(folder, name), `export const ${name.replace(".ts", "")} = 1;\n`);
  const bin = tempDir("zuvo-e2e-swarm-bin-");
  for (const id of ["claude", "codex"]) symlinkSync(join(FAKES, id), join(bin, id));
  writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  const home = tempDir("zuvo-e2e-swarm-home-");
  const env = { ZUVO_OPEN_PATH: folder, PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, SHELL: join(bin, "bash"), PS1: "$ ", FAKE_AGENT_LOG: join(home, "fake-agents.log") };
  return { folder, env };
}

/**
 * Every pane of the canvas, each brought to the front in turn: the box of its content and of its
 * primary control, and whether both lie inside the pane's own box and the window.
 */
async function paneFaults(page) {
  const ids = await page.evaluate(() => window.__zuvoDock.panels.filter((p) => p.group.id !== "zuvo-panel").map((p) => p.id));
  const faults = [];
  for (const id of ids) {
    await page.evaluate((paneId) => window.__zuvoDock.getPanel(paneId).api.setActive(), id);
    // A pane brought to the front may take a moment to lay out: its last fault after a while counts.
    let fault = `pane ${id} never showed its content`;
    const started = Date.now();
    while (Date.now() - started < PANE_SETTLE_MS) {
      const seen = await page.evaluate(
          ({ paneId, minContent }) => {
            const pane = window.__zuvoDock.getPanel(paneId);
            const root = pane.view.content.element;
            const kind = pane.view.contentComponent;
            // Session panes hold an agent's chat or terminal (Send is their primary control) or a shell.
            const parts = {
              session: [".zv-terminal, .zv-chat-transcript", ".zv-chat-composer .zv-btn-primary, [data-testid=composer] .zv-btn-primary, .zv-session-pane:not(:has([data-testid=composer])) .zv-terminal"],
              editor: [".monaco-editor .view-lines", ".monaco-editor .view-lines"],
              audit: [".zv-audit", ".zv-audit button"],
            }[kind] ?? [":scope > *", ":scope > *"];
            const paneBox = root.getBoundingClientRect();
            const content = root.querySelector(parts[0]);
            const control = root.querySelector(parts[1]);
            if (!content || !control) return `${pane.title} (${kind}): not drawn`;
            const inside = (r) => r.width > 0 && r.height > 0 && r.left >= paneBox.left - 1 && r.right <= paneBox.right + 1 && r.top >= paneBox.top - 1 && r.bottom <= paneBox.bottom + 1 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
            const c = content.getBoundingClientRect();
            const b = control.getBoundingClientRect();
            const shown = (r) => `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`;
            const faults = [];
            if (!inside(c) || c.height < minContent) faults.push(`content ${shown(c)} in pane ${shown(paneBox)}`);
            if (!inside(b)) faults.push(`control ${shown(b)} in pane ${shown(paneBox)}`);
            return faults.length ? `${pane.title} (${kind}): ${faults.join("; ")}` : null;
          },
          { paneId: id, minContent: MIN_CONTENT_HEIGHT },
      );
      fault = seen;
      if (!fault) break;
      await page.waitForTimeout(100);
    }
    if (fault) faults.push(fault);
  }
  return faults;
}

/**
 * Each group's tab strip: a tab drawn in part (cut at the strip's edge) and a count of hidden tabs
 * ("⌄ N") that overlaps a drawn tab or lies outside its header.
 */
const stripFaults = (page) =>
  page.locator(".dv-groupview").evaluateAll((views) =>
    views.flatMap((view) => {
      const header = view.querySelector(".dv-tabs-and-actions-container");
      const strip = view.querySelector(".dv-tabs-container");
      if (!header || !strip || view.clientWidth === 0) return [];
      const box = strip.getBoundingClientRect();
      const drawn = [...strip.querySelectorAll(".dv-tab")].filter((tab) => getComputedStyle(tab).visibility !== "hidden");
      const faults = drawn.filter((tab) => {
        const r = tab.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5;
      }).map((tab) => `tab "${tab.textContent}" cut by its strip`);
      const mark = view.querySelector(".dv-tabs-overflow-dropdown-root");
      if (mark) {
        const m = mark.getBoundingClientRect();
        const h = header.getBoundingClientRect();
        if (m.left < h.left - 0.5 || m.right > h.right + 0.5) faults.push(`count "${mark.textContent}" outside its header`);
        for (const tab of drawn) {
          const r = tab.getBoundingClientRect();
          if (r.right > m.left + 0.5 && r.left < m.right - 0.5) faults.push(`count "${mark.textContent}" over tab "${tab.textContent}"`);
        }
      }
      return faults;
    }),
  );

/** Waits for every strip to show whole tabs and a count clear of them; the faults left, if not. */
async function settledStripFaults(page) {
  let faults = [];
  await until(async () => (faults = await stripFaults(page)).length === 0, "every tab strip whole").catch(() => undefined);
  return faults;
}

describe("swarm layout", () => {
  it("keeps eight agents and four other panes usable in a 1024 x 700 window, also after a restart", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    const dataDir = tempDir("zuvo-e2e-");
    await suite.withProgram({ dataDir, env, settings: SETTINGS }, async ({ page }) => {
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
      for (const name of ["app.ts", "main.ts"]) {
        await page.locator(`.zv-tree-entry[data-path="${join(folder, name)}"]`).dblclick();
        await page.locator(`.zv-editor-pane[data-path="${join(folder, name)}"]`).waitFor();
      }
      await launchAgents(page, Array.from({ length: 8 }, (_, i) => (i % 2 ? "Codex CLI" : "Claude Code")));
      await until(async () => (await page.locator(".zv-chat").count()) + (await page.locator(".zv-session-pane[data-session-id]:not([data-session-id=''])").count()) === 8, "eight agent panes", 30_000);
      await runFromPalette(page, "New Terminal in Editor Area");
      await runFromPalette(page, "Open Audit Log");
      const faults = await paneFaults(page);
      await page.screenshot({ path: screenshotPath("swarm-1024.png") });
      assert.deepEqual(faults, [], "every pane usable at 1024 x 700");
      assert.deepEqual(await settledStripFaults(page), [], "whole tabs and a clear count at 1024 x 700");
      // In a large window a tidy gives many panes a cell of their own: saved so, they cannot all
      // fit the small window the program restarts in.
      await page.setViewportSize({ width: 1600, height: 1000 });
      await runFromPalette(page, "Tidy Layout");
      await page.screenshot({ path: screenshotPath("swarm-1600.png") });
      assert.deepEqual(await settledStripFaults(page), [], "whole tabs and a clear count at 1600 x 1000");
      const cells = await page.evaluate(() => window.__zuvoDock.groups.filter((g) => g.api.location.type === "grid" && g.id !== "zuvo-panel").length);
      assert.ok(cells >= 10, `a cell for most panes at 1600 x 1000 (${cells})`);
      await page.waitForTimeout(SAVE_SETTLE_MS);
    });

    await suite.withProgram({ dataDir, env }, async ({ page }) => {
      await page.setViewportSize({ width: 1024, height: 700 });
      await until(async () => (await page.evaluate(() => window.__zuvoDock?.panels.length ?? 0)) >= 12, "the saved layout back", 20_000);
      const faults = await paneFaults(page);
      await page.screenshot({ path: screenshotPath("swarm-restored-1024.png") });
      assert.deepEqual(faults, [], "every restored pane usable at 1024 x 700");
      assert.deepEqual(await settledStripFaults(page), [], "whole tabs and a clear count after the restart");
    });
  });

  it("tells the user and the agents whether they share the checkout or each have a worktree", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { folder, env } = scene();
    const git = (...args) => execFileSync("git", ["-C", folder, ...args], { encoding: "utf8" });
    git("init", "-q", "-b", "main");
    git("add", "-A");
    git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "base");
    const head = git("rev-parse", "HEAD").trim().slice(0, 7);
    /** The team briefs the fake Claude Code instances were started with so far. */
    const briefs = () => (existsSync(env.FAKE_AGENT_LOG) ? readFileSync(env.FAKE_AGENT_LOG, "utf8") : "").split("\n").filter(Boolean).map((l) => JSON.parse(l)).filter((r) => r.agent === "claude" && r.argv).flatMap((r) => r.argv.filter((a) => a.startsWith("Team objective:")));
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
      const cases = [
        { worktrees: false, summary: "All agents work in the same checkout at the same time: they can change and overwrite the same files.",
          where: "at the same time in the same folder:", focus: "The other agents may change files at the same time" },
        { worktrees: true, summary: `Each agent works in its own git worktree, a copy of the last commit (main @ ${head}), on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed.`,
          where: "at the same time, each in its own git worktree and branch:", focus: "brought together with the others' in the Review pane" },
      ];
      for (const c of cases) {
        await runFromPalette(page, "Preset: Pair");
        const launcher = page.getByRole("dialog", { name: "Launch agents" });
        await launcher.locator(".zv-launch-slot").nth(1).waitFor();
        for (const i of [1, 2]) await launcher.getByRole("combobox", { name: `Agent ${i}`, exact: true }).selectOption({ label: "Claude Code" });
        if (c.worktrees) await launcher.getByRole("checkbox", { name: "One git worktree per agent" }).check();
        await launcher.locator("textarea").fill("Add a changelog");
        const summary = launcher.locator(".zv-launch-summary");
        await until(async () => (await summary.innerText()).includes(c.summary), `the isolation text with worktrees ${c.worktrees}`).catch(async (e) => assert.fail(`${e.message}: ${await summary.innerText()}`));
        assert.ok(!(await summary.innerText()).includes(c.worktrees ? "same checkout" : "own git worktree"));
        const before = briefs().length;
        await launcher.getByRole("button", { name: "Launch 2 agents" }).click();
        await launcher.waitFor({ state: "detached" });
        const received = await until(() => briefs().length >= before + 2 && briefs().slice(before), "both agents' briefs", 30_000);
        for (const brief of received) {
          assert.ok(brief.includes(c.where) && brief.includes(c.focus), `the brief with worktrees ${c.worktrees}: ${brief}`);
          assert.ok(!brief.includes(c.worktrees ? "same folder" : "worktree"), brief);
        }
      }
    });
  });
});
