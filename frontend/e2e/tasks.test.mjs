// End-to-end: a tasks.json task run from "Run Task" in the real program: gcc's output fills the
// Problems pane through the gcc matcher while the status bar counts the running task.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, startScriptedFake, tempDir, until, withTrustedFolder } from "./harness.mjs";
import { FIXTURE_NAMESPACE as NS, publishRoutes, writeVsix } from "./registryFixture.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("tasks");
mkdirSync(SHOTS, { recursive: true });

/** Opens Run Task's picker from the palette: the palette's input stays and takes the picker's placeholder. */
async function openRunTask(page) {
  await page.keyboard.press("Control+Shift+P");
  const input = page.getByRole("textbox", { name: "Palette input" });
  await input.waitFor();
  await input.type("Tasks: Run Task");
  await page.getByRole("option").filter({ hasText: "Tasks: Run Task" }).first().waitFor();
  await page.keyboard.press("Enter");
  await until(async () => (await input.getAttribute("placeholder")) === "Select the task to run", "Run Task's picker");
}

const withFolder = (folder, body) => withTrustedFolder(suite, folder, body);

describe("workspace tasks", () => {
  it("compiles a broken C file with gcc and lists its problems while the status bar counts the task", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-tasks-");
    mkdirSync(join(folder, ".vscode"));
    mkdirSync(join(folder, "src"));
    writeFileSync(join(folder, "src", "broken.c"), 'int main(void) {\n  int x = "a";\n  return y;\n}\n');
    const tasksJson = `{
      // gcc reports relative names; the matcher places them in the folder
      "version": "2.0.0",
      "tasks": [
        { "label": "compile", "type": "shell", "command": "gcc -c src/broken.c -o /dev/null; sleep 4", "problemMatcher": "$gcc", "group": "build" },
        { "label": "loop", "type": "shell", "command": "true", "dependsOn": "loop2" },
        { "label": "loop2", "type": "shell", "command": "true", "dependsOn": "loop" },
      ],
    }`;
    writeFileSync(join(folder, ".vscode", "tasks.json"), tasksJson);
    await withFolder(folder, async ({ page }) => {
      await openRunTask(page);
      const picker = page.getByRole("option").filter({ hasText: "compile" });
      await picker.first().waitFor();
      assert.match(await picker.first().textContent(), /Workspace · gcc -c src\/broken\.c/);
      await page.screenshot({ path: join(SHOTS, "tasks-run-task-picker.png") });
      await page.keyboard.press("Enter");

      const item = page.locator("[data-status=tasks]");
      await until(async () => (await item.textContent())?.includes("1 task running"), "the status bar to count the running task");
      const problems = page.locator("[data-status=problems]");
      await until(async () => (await problems.getAttribute("aria-label")) === "Problems: 1 error, 1 warning", "gcc's problems in the counts", 15_000);
      await problems.click();
      const rows = page.locator(".zv-problem-row");
      await until(async () => (await rows.count()) === 2, "two problems from gcc");
      const texts = await rows.allInnerTexts();
      assert.match(texts[0], /‘y’ undeclared/);
      assert.match(texts[0], /gcc · broken\.c .*src \[3, 10\]/);
      assert.match(texts[1], /initialization of ‘int’ from ‘char \*’/);
      assert.equal(await item.count(), 1, "the task still runs while its problems show");
      await page.screenshot({ path: join(SHOTS, "tasks-problems-pane.png") });
      await until(async () => (await item.count()) === 0, "the task to end", 15_000);

      // A cycle is refused with its arrows, and tasks.json stays as written.
      await openRunTask(page);
      await page.getByRole("option").filter({ hasText: "loop2" }).first().waitFor();
      await page.keyboard.type("loop");
      await page.getByRole("option").first().filter({ hasText: /^loop/ }).waitFor();
      await page.keyboard.press("Enter");
      await page.getByText(/cannot run: the tasks depend on each other in a cycle \(loop → loop2 → loop\)/).first().waitFor();
      assert.equal(readFileSync(join(folder, ".vscode", "tasks.json"), "utf8"), tasksJson);
    });
  });

  it("releases a dependant once tsc --watch reports its first cycle, and terminates the watcher", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const tsc = join(import.meta.dirname, "..", "node_modules", ".bin", "tsc");
    const folder = tempDir("zuvo-tasks-");
    mkdirSync(join(folder, ".vscode"));
    writeFileSync(join(folder, "tsconfig.json"), JSON.stringify({ compilerOptions: { noEmit: true, strict: true }, files: ["a.ts"] }));
    writeFileSync(join(folder, "a.ts"), "const n: number = 'text';\n");
    writeFileSync(join(folder, ".vscode", "tasks.json"), JSON.stringify({
      version: "2.0.0",
      tasks: [
        { label: "watch", type: "process", command: tsc, args: ["--watch", "--pretty", "false", "-p", "."], isBackground: true, problemMatcher: "$tsc-watch" },
        { label: "after", type: "shell", command: "echo released > released.txt", dependsOn: "watch" },
      ],
    }));
    await withFolder(folder, async ({ page }) => {
      await openRunTask(page);
      await page.getByRole("option").filter({ hasText: "watch" }).first().waitFor();
      await page.keyboard.type("after");
      await page.getByRole("option").first().filter({ hasText: "after" }).waitFor();
      await page.keyboard.press("Enter");
      await until(() => existsSync(join(folder, "released.txt")), "the dependant to run once the watcher is ready", 30_000);
      const problems = page.locator("[data-status=problems]");
      await until(async () => (await problems.getAttribute("aria-label")) === "Problems: 1 error, 0 warnings", "tsc's error in the counts");
      const item = page.locator("[data-status=tasks]");
      await until(async () => (await item.textContent())?.includes("1 task running"), "the watcher still running alone");
      await runFromPalette(page, "Tasks: Terminate Task");
      await until(async () => (await item.count()) === 0, "the watcher to end");
    });
  });

  it("lists an extension's provided tasks in Run Task and runs its shell task and its pseudoterminal task", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const work = tempDir("zuvo-e2e-task-provider-");
    const fixture = join(import.meta.dirname, "..", "..", "tests", "fixtures", "extensions", "task-provider");
    const vsix = writeVsix(join(work, `${NS}.task-provider-1.0.0.vsix`), Object.fromEntries(["package.json", "extension.js"].map((f) => [f, readFileSync(join(fixture, f), "utf8")])));
    const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
    const api = `${fake.url}/api`;
    fake.script(publishRoutes(api, "task-provider", vsix, "Greeter Tasks"));
    const folder = tempDir("zuvo-ext-tasks-");
    try {
      // The DOM renderer, so the terminals' text can be read.
      const settings = { "terminal.gpuAcceleration": "off" };
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), settings, env: { ZUVO_OPEN_PATH: folder, ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work } }, async ({ page }, program) => {
        await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
        await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
        await page.locator(".zv-tree").waitFor();
        const installed = await callCommand(program.bridge, "ext_install", { id: `${NS}.task-provider`, version: null });
        assert.deepEqual(installed.body, [`${NS}.task-provider`]);
        await page.keyboard.press("Control+Shift+X");
        await page.locator(`[data-section="Installed"] [data-addon="ext:${NS}.task-provider"]`).waitFor();

        const shots = { ".zv-session-pane": "tasks-extension-shell.png", ".zv-pty-pane": "tasks-extension-pty.png" };
        for (const [label, expected, pane] of [["greeter: greet", "greeted-by-42", ".zv-session-pane"], ["greeter: count", "pty done", ".zv-pty-pane"]]) {
          await until(async () => {
            await openRunTask(page);
            const found = (await page.getByRole("option").filter({ hasText: label }).count()) > 0;
            if (!found) await page.keyboard.press("Escape");
            return found;
          }, `${label} in Run Task`, 30_000);
          await page.getByRole("option").filter({ hasText: label }).first().click();
          const shown = page.locator(pane);
          await until(async () => (await shown.allInnerTexts()).some((t) => t.includes(expected)), `"${expected}" in the task's terminal`, 20_000);
          await page.screenshot({ path: join(SHOTS, shots[pane]) });
        }
      });
    } finally {
      fake.stop();
    }
  });
});
