// End-to-end: a VANTOR mission from the form to its report, with a scripted fake Claude Code as the
// planner and as every task's agent, on a real repository whose first commit holds verify.sh.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, clickOvertakingKeys, programSuite, runFromPalette, screenshotPath, tempDir, until } from "./harness.mjs";

const suite = programSuite("missions");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");

// No user or system git configuration reaches the repository.
const git = (cwd, ...args) => execFileSync("git", ["-c", "user.name=Ann", "-c", "user.email=ann@example.com", ...args], {
  cwd, encoding: "utf8", env: { ...process.env, GIT_CONFIG_GLOBAL: "/dev/null", GIT_CONFIG_NOSYSTEM: "1" },
});

function makeRepo() {
  const work = tempDir("zuvo-e2e-vantor-repo-");
  git(work, "init", "-q", "-b", "main");
  // The program's own merge commits in the worktrees need a name too.
  git(work, "config", "user.name", "Ann");
  git(work, "config", "user.email", "ann@example.com");
  // Passes once the files of the tasks a worktree holds are there.
  writeFileSync(join(work, "verify.sh"), "#!/bin/sh\nfor f in $(cat expected.txt 2>/dev/null); do test -f \"$f\" || exit 1; done\necho verified\n");
  chmodSync(join(work, "verify.sh"), 0o755);
  git(work, "add", ".");
  git(work, "commit", "-q", "-m", "first");
  return execFileSync("realpath", [work], { encoding: "utf8" }).trim();
}

const PLAN = {
  tasks: [
    { id: "t1", title: "Write the lexer", detail: "Add lexer.txt.", scope: ["lexer.txt"], dependsOn: [] },
    { id: "t2", title: "Write the parser", detail: "Add parser.txt.", scope: ["parser.txt"], dependsOn: [] },
    { id: "t3", title: "Wire them together", detail: "Add cli.txt using both.", scope: ["cli.txt"], dependsOn: ["t1", "t2"] },
  ],
};

function script(dir) {
  const turns = {
    "[VANTOR plan]": { text: `Three tasks: two at once, then the one that joins them.\n\n\`\`\`json\n${JSON.stringify(PLAN)}\n\`\`\`` },
    "[VANTOR task t1]": { text: "Added lexer.txt; ran nothing else.", write: { "lexer.txt": "lexer\n" }, commit: "lexer" },
    "[VANTOR task t2]": { text: "Added parser.txt.", write: { "parser.txt": "parser\n" }, commit: "parser" },
    "[VANTOR task t3]": { text: "Added cli.txt on top of both.", write: { "cli.txt": "cli\n", "expected.txt": "lexer.txt parser.txt cli.txt\n" }, commit: "cli" },
  };
  const path = join(dir, "script.json");
  writeFileSync(path, JSON.stringify(turns));
  return path;
}

function fakeClaudeEnv(folder) {
  const bin = tempDir("zuvo-e2e-vantor-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-vantor-home-");
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: join(home, "fake.log"), FAKE_AGENT_SCRIPT: script(home), ZUVO_OPEN_PATH: folder };
}

async function shots(page, name) {
  for (const [width, height] of [[1600, 1000], [1024, 700]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(300);
    await page.screenshot({ path: screenshotPath(`h26c-${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1400, height: 860 });
}

describe("missions", () => {
  it("plans a mission from the form, takes an edit, runs it to the end and reports", { timeout: 180_000 }, async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = makeRepo();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: fakeClaudeEnv(folder) }, async ({ page }) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });

      await runFromPalette(page, "Show VANTOR");
      await page.getByRole("button", { name: "New Mission…" }).first().click();
      const form = page.getByRole("form", { name: "New VANTOR Mission" });
      await form.waitFor();
      const plan = form.getByRole("button", { name: "Plan Mission" });
      assert.equal(await plan.isDisabled(), true, "a blank objective cannot start");
      await form.getByRole("textbox", { name: "Objective" }).fill("Build a tiny compiler: lexer, parser and a command line.");
      await form.getByRole("textbox", { name: "Verification command" }).fill("sh verify.sh");
      await shots(page, "form");
      await until(() => plan.isEnabled(), "Plan Mission enabled");
      await plan.click();

      // The planner's plan waits for approval: three tasks in two columns between Plan and Review.
      const pane = page.locator(".zv-vantor-pane");
      await until(async () => (await pane.getAttribute("data-state")) === "ready", "the plan to wait for approval", 30_000);
      for (const key of ["t1", "t2", "t3"]) await pane.locator(`[data-task=${key}]`).waitFor();
      const edges = await pane.locator(".zv-vantor-edge").evaluateAll((list) => list.map((e) => e.getAttribute("data-edge")));
      assert.equal(edges.length, 5);
      const row = await page.locator(".zv-vantor-item").first().innerText();
      assert.match(row, /Waiting for approval · 0\/3 done/);

      // Edit t2's title; the plan goes back whole and the node shows it.
      await pane.locator("[data-task=t2]").click();
      await pane.getByRole("button", { name: "Edit", exact: true }).click();
      await pane.getByRole("textbox", { name: "Title", exact: true }).fill("Write the recursive parser");
      await pane.getByRole("button", { name: "Save", exact: true }).click();
      await until(async () => (await pane.locator("[data-task=t2]").innerText()).includes("Write the recursive parser"), "the edited title");
      await shots(page, "graph");

      await pane.locator(".zv-vantor-graph").click({ position: { x: 5, y: 5 } });
      await pane.getByRole("button", { name: "Approve and Run" }).click();
      await until(async () => (await pane.getAttribute("data-state")) === "done", "the mission to be done", 120_000);
      for (const key of ["t1", "t2", "t3"]) {
        assert.match(await pane.locator(`[data-task=${key}]`).innerText(), /Done/, `${key} done`);
      }
      const report = pane.getByRole("region", { name: "Report" });
      await report.waitFor();
      const text = await report.innerText();
      assert.match(text, /Merged/);
      for (const title of ["Write the lexer", "Write the recursive parser", "Wire them together"]) assert.ok(text.includes(title), title);
      assert.match(text, /Passed · exit code 0/);
      await shots(page, "report");
      assert.ok(!existsSync(join(folder, "cli.txt")), "the checkout is not changed");

      const branch = (await report.locator(".zv-vantor-branch code").innerText()).trim();

      // The command was kept with the folder's KESTRIX settings: the next form starts with it.
      await page.getByRole("button", { name: "New Mission…" }).first().click();
      const next = page.getByRole("form", { name: "New VANTOR Mission" });
      await next.waitFor();
      const command = next.getByRole("textbox", { name: "Verification command" });
      await until(async () => (await command.inputValue()) === "sh verify.sh", "the folder's command in the next form");

      // The Memory view names the mission by its objective, beside the review branch the report gives.
      await runFromPalette(page, "Show Memory");
      const fold = page.locator(".zv-mem-section", { hasText: "Build a tiny compiler" }).first();
      await fold.waitFor({ timeout: 20_000 });
      await until(async () => (await fold.locator(".zv-fold-detail").first().innerText()) === branch, "the mission's review branch in the Memory view");
    });
  });

  it("plans what was typed up to the click, keys the page took after it and text still being composed included", { timeout: 120_000 }, async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = makeRepo();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: fakeClaudeEnv(folder) }, async ({ page }, program) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await runFromPalette(page, "Show VANTOR");
      const objectives = async () => (await callCommand(program.bridge, "vantor_list")).body.map((item) => item.mission.objective).sort();

      for (const [typed, tail, composing] of [["Build a lexer ", "and a parser.", false], ["Build a ", "ひらがな", true]]) {
        await page.getByRole("button", { name: "New Mission…" }).first().click();
        const form = page.getByRole("form", { name: "New VANTOR Mission" });
        await form.waitFor();
        const plan = form.getByRole("button", { name: "Plan Mission" });
        await form.getByRole("textbox", { name: "Objective" }).pressSequentially(typed);
        await until(() => plan.isEnabled(), "Plan Mission enabled");
        await clickOvertakingKeys(page, plan, tail, { composing });
        await form.waitFor({ state: "detached", timeout: 20_000 });
      }
      await until(async () => (await objectives()).length === 2, "both missions listed");
      assert.deepEqual(await objectives(), ["Build a lexer and a parser.", "Build a ひらがな"]);
    });
  });
});
