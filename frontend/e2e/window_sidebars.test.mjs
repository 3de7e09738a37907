// End-to-end in the real window (WebKitGTK under Xvfb, the page driven through WebKit's inspector):
// the side bars keep their layout while agents' durations tick and the machine's figures are read, and
// a tick lays nothing out.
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

  // A tick repaints the durations' digit cells and lays nothing out. WebKit's timeline gives each
  // frame's layouts and painted rectangles; a frame that paints over a duration is a tick's, and at
  // most one of them may share its frame with a layout from elsewhere (a figure's reading).
  await until(() => page.evaluate(() => [...document.querySelectorAll(".zv-since")].every((e) => /^[1-4]\ds$/.test(e.innerText))), "durations between 10 s and 50 s", 60_000);
  const records = await page.timeline(3500);
  const durations = await page.evaluate(() => [...document.querySelectorAll(".zv-since")].map((e) => e.getBoundingClientRect()).map((r) => [r.left, r.top, r.right, r.bottom]));
  const overlaps = (quad) => durations.some(([l, t, r, b]) => quad[0] < r && quad[2] > l && quad[1] < b && quad[5] > t);
  const ticks = records
    .filter((record) => record.type === "RenderingFrame")
    .map((frame) => {
      const inside = { layouts: 0, paintsDuration: false };
      const visit = (record) => {
        if (record.type === "Layout") inside.layouts += 1;
        if (record.type === "Paint" && record.data?.clip && overlaps(record.data.clip)) inside.paintsDuration = true;
        for (const child of record.children ?? []) visit(child);
      };
      visit(frame);
      return inside;
    })
    .filter((frame) => frame.paintsDuration);
  assert.ok(ticks.length >= 3, `the durations ticked in the timeline (${ticks.length} frames painted them)`);
  assert.ok(ticks.filter((frame) => frame.layouts > 0).length <= 1, `tick frames laid nothing out (${ticks.map((f) => f.layouts).join(", ")} layouts)`);
});
