// End-to-end: two fake agents launched with one git worktree each write files; the Review pane
// collects both, shows their conflict, integrates the approved one, verifies the review worktree
// and removes a worktree with uncommitted work after its second question. A launch cancelled at
// the question about the checkout's uncommitted changes leaves no worktree.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("worktree");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
// Each agent writes shared.txt with its own folder's name (the two conflict) and a file of its own.
const OBJECTIVE = "; write shared.txt: {folder}; write own-{folder}.txt: done;";

const git = (folder, ...args) => execFileSync("git", ["-C", folder, ...args], { encoding: "utf8" });
const worktreePaths = (folder) => git(folder, "worktree", "list", "--porcelain").split("\n").filter((l) => l.startsWith("worktree ")).map((l) => l.slice(9));

function repository() {
  const folder = tempDir("zuvo-e2e-worktree-repo-");
  git(folder, "init", "-q", "-b", "main");
  writeFileSync(join(folder, "shared.txt"), "base\n");
  git(folder, "add", "-A");
  git(folder, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "base");
  return folder;
}

function agentEnv(folder) {
  const bin = tempDir("zuvo-e2e-worktree-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-worktree-home-");
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, ZUVO_OPEN_PATH: folder, FAKE_AGENT_VARIANT_CLAUDE: "writes-task-files" };
}

async function openPairLauncher(page) {
  await runFromPalette(page, "Preset: Pair");
  const launcher = page.getByRole("dialog", { name: "Launch agents" });
  await launcher.locator(".zv-launch-slot").nth(1).waitFor();
  await launcher.getByRole("checkbox", { name: "One git worktree per agent" }).check();
  await launcher.locator("textarea").fill(OBJECTIVE);
  return launcher;
}

async function shots(page, name, shown) {
  for (const [width, height] of [[1600, 1000], [1024, 700]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(200);
    await shown?.scrollIntoViewIfNeeded();
    await page.screenshot({ path: screenshotPath(`worktree-${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1400, height: 860 });
}

async function answer(page, title, button) {
  const dialog = page.getByRole("dialog", { name: title });
  await dialog.waitFor();
  const text = await dialog.innerText();
  await dialog.getByRole("button", { name: button, exact: true }).click();
  await dialog.waitFor({ state: "detached" });
  return text;
}

describe("agent worktrees", () => {
  it("launches two agents in worktrees and reviews, integrates, verifies and removes their work", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = repository();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: agentEnv(folder), settings: TERMINAL_AGENTS }, async ({ page }, program) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await page.locator("[data-dashboard] [data-agent=claude]").waitFor({ timeout: 20_000 });

      const launcher = await openPairLauncher(page);
      await launcher.getByRole("button", { name: "Launch 2 agents" }).click();
      await launcher.waitFor({ state: "detached" });

      // Each agent runs in its own worktree and writes its files there, not in the checkout.
      const worktrees = await until(async () => {
        const listed = (await callCommand(program.bridge, "worktree_list")).body;
        return listed?.length === 2 && listed.every((w) => existsSync(join(w.path, `own-${basename(w.path)}.txt`))) && listed;
      }, "two worktrees with the agents' files", 30_000);
      for (const w of worktrees) assert.equal(readFileSync(join(w.path, "shared.txt"), "utf8"), `${basename(w.path)}\n`);
      assert.equal(readFileSync(join(folder, "shared.txt"), "utf8"), "base\n");
      const terminals = (await callCommand(program.bridge, "terminal_list")).body;
      assert.deepEqual(terminals.map((s) => s.cwd).sort(), worktrees.map((w) => w.path).sort());
      const [first, second] = worktrees;

      await runFromPalette(page, "Review Agent Worktrees");
      const pane = page.locator(".zv-review-pane");
      const card = (w) => pane.locator(".zv-review-card", { hasText: w.branch });
      await card(second).waitFor();

      for (const w of worktrees) {
        await card(w).getByRole("button", { name: "Collect" }).click();
        // The card says what was collected, and its snapshot is that one at once.
        const said = await until(async () => /^Collected (\d+) files? into snapshot ([0-9a-f]{8}) at /.exec(await card(w).getByRole("status").innerText()), `${w.owner} collected`, 30_000);
        assert.match(await card(w).innerText(), new RegExp(`snapshot ${said[2]}\\n`));
        assert.ok(Number(said[1]) >= 2, `${w.owner}'s files: ${said[0]}`);
      }

      await pane.getByRole("button", { name: "Check conflicts" }).click();
      const note = pane.locator(".zv-review-note").first();
      await until(async () => (await note.innerText()).includes("↔"), "the conflict pair", 30_000);
      assert.match(await note.innerText(), /: shared\.txt$/);
      await until(async () => (await card(first).innerText()).includes("conflicts with"), "the card's conflict", 30_000);

      await card(first).getByRole("checkbox").check();
      await pane.getByRole("button", { name: "Integrate approved (1)" }).click();
      await until(async () => (await pane.innerText()).includes("Integrated 1"), "the integration", 30_000);
      const mission = (await callCommand(program.bridge, "worktree_missions")).body[0];
      assert.equal(git(folder, "show", `${mission.reviewBranch}:shared.txt`), `${basename(first.path)}\n`);

      await pane.getByRole("textbox", { name: "Verification command" }).fill("test -f missing.txt");
      await until(async () => pane.getByRole("button", { name: "Verify review" }).isEnabled(), "the review worktree", 30_000);
      await pane.getByRole("button", { name: "Verify review" }).click();
      const verdict = pane.locator(".zv-review-verify summary").last();
      await until(async () => /^Review: failed \(exit 1, \d+ ms\)$/.test(await verdict.innerText()), "the failed verification", 30_000);
      await shots(page, "review");

      // The diff of the first worktree, then its shared.txt side by side.
      await card(first).getByRole("button", { name: "Diff" }).click();
      const diff = pane.locator(".zv-review-diff");
      await diff.locator(".zv-review-files button", { hasText: "shared.txt" }).waitFor();
      assert.ok((await diff.locator(".zv-review-patch").innerText()).includes(`+${basename(first.path)}`));
      await shots(page, "diff", diff);
      await diff.locator(".zv-review-files button", { hasText: "shared.txt" }).click();
      const sides = diff.locator(".zv-review-sides pre");
      await until(async () => (await sides.count()) === 2 && (await sides.nth(1).innerText()).includes(basename(first.path)), "both versions", 30_000);
      assert.equal(await sides.nth(0).innerText(), "base\n");
      await shots(page, "diff-sides", diff);
      await diff.getByRole("button", { name: "Close the diff" }).click();

      // Work no snapshot holds: the removal asks a second time before it is lost.
      writeFileSync(join(second.path, "late.txt"), "not collected\n");
      await card(second).getByRole("button", { name: "Remove" }).click();
      await answer(page, "Remove worktree", "Remove");
      const warning = await answer(page, "Uncommitted work", "Remove anyway");
      assert.match(warning, /1 uncommitted change that no snapshot holds \(late\.txt\); collect it first/);
      await until(async () => (await callCommand(program.bridge, "worktree_list")).body.length === 1, "the worktree removed", 30_000);
      assert.ok(!existsSync(second.path));
      assert.ok(!worktreePaths(folder).includes(second.path));
      assert.equal(git(folder, "branch", "--list", second.branch), "");
      await card(second).waitFor({ state: "detached" });

      // With uncommitted changes in the checkout the launcher asks first; cancelled, nothing is made.
      writeFileSync(join(folder, "draft.txt"), "mine\n");
      const before = worktreePaths(folder);
      const again = await openPairLauncher(page);
      await again.getByRole("button", { name: "Launch 2 agents" }).click();
      await answer(page, "Uncommitted changes", "Cancel");
      assert.deepEqual(worktreePaths(folder), before);
      assert.equal((await callCommand(program.bridge, "worktree_list")).body.length, 1);
      assert.equal((await callCommand(program.bridge, "terminal_list")).body.length, 2);
    });
  });
});
