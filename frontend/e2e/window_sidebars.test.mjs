// End-to-end in the real window (WebKitGTK under Xvfb, the page driven through WebKit's inspector):
// the side bars keep their layout while agents' durations tick and the machine's figures are read.
import assert from "node:assert/strict";
import { symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { tempDir, until } from "./harness.mjs";
import { launchInWindow, startWindowProgram, trustWorkbench } from "./window_page.mjs";
import { realWindowSkip, startXvfb } from "./xvfb.mjs";

const binary = process.env.ZUVO_BINARY;
const skip = realWindowSkip();
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");

test("the explorer and Agent Activity keep their size while agents tick in the real window", { skip, timeout: 300_000 }, async (t) => {
  const folder = tempDir("zuvo-e2e-window-sidebars-");
  writeFileSync(join(folder, "app.ts"), "export const app = 1;\n");
  const bin = tempDir("zuvo-e2e-window-sidebars-bin-");
  for (const id of ["claude", "codex"]) symlinkSync(join(FAKES, id), join(bin, id));
  const home = tempDir("zuvo-e2e-window-sidebars-home-");
  const env = { ZUVO_OPEN_PATH: folder, PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: join(home, "fake-agents.log") };
  const xvfb = startXvfb("1600x1000x24");
  t.after(() => xvfb.server.kill());
  const display = await until(async () => xvfb.display(), "Xvfb");
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-e2e-window-sidebars-data-"), env, binary });
  t.after(() => program.stop());
  const { page } = program;

  await trustWorkbench(page);
  await launchInWindow(page, ["Claude Code", "Codex CLI"]);
  await until(() => page.evaluate(() => document.querySelectorAll(".zv-explorer-sessions .zv-since").length >= 2), "the agents' rows in Sessions", 60_000);
  await page.evaluate(() => {
    if (!document.querySelector(".zv-secondary")) document.querySelector('[aria-label="Toggle Secondary Side Bar"]').click();
    return 1;
  });
  await until(() => page.evaluate(() => document.querySelector(".zv-secondary .zv-activity .zv-since") !== null), "Agent Activity's cards", 30_000);

  // Seven seconds hold ticks of the agents' durations and two readings of the machine's figures.
  const seen = await page.evaluate(async () => {
    const views = [document.querySelector(".zv-explorer"), document.querySelector(".zv-activity")];
    const sizes = new Map(views.map((v) => [v, v.getBoundingClientRect().height]));
    const changes = [];
    const watcher = new ResizeObserver((entries) => {
      for (const { target } of entries) {
        const height = target.getBoundingClientRect().height;
        if (height !== sizes.get(target)) changes.push(`${target.className} ${sizes.get(target)} -> ${height}`);
        sizes.set(target, height);
      }
    });
    for (const v of views) watcher.observe(v);
    const ticked = views.map((v) => v.closest(".zv-sidebar").querySelector(".zv-since")?.innerText);
    await new Promise((r) => setTimeout(r, 7000));
    watcher.disconnect();
    const body = (v) => v.closest(".zv-sidebar-body").getBoundingClientRect().height;
    return {
      changes,
      ticked: ticked.map((text, i) => text !== views[i].closest(".zv-sidebar").querySelector(".zv-since")?.innerText),
      explorer: [views[0].getBoundingClientRect().height, body(views[0])],
      activity: [views[1].getBoundingClientRect().height, body(views[1])],
    };
  });
  assert.deepEqual(seen.ticked, [true, true], "both side bars' durations ticked while watched");
  assert.deepEqual(seen.changes, [], "neither view changed its size");
  assert.equal(seen.explorer[0], seen.explorer[1], "the explorer fills its side bar's body");
  assert.ok(seen.activity[0] >= seen.activity[1], "Agent Activity fills at least its side bar's body");
});
