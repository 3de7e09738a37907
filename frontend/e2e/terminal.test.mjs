// End-to-end: terminal panes against the real program, headless, with the DOM renderer so the
// page's rows can be read as text.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, screenshotPath, tempDir, until } from "./harness.mjs";

const suite = programSuite("terminal");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


/** A folder with a long file for the pager, and a program whose shell starts without user files. */
function fixtureFolder() {
  const folder = tempDir("zuvo-e2e-term-");
  writeFileSync(join(folder, "pager.txt"), Array.from({ length: 200 }, (_, i) => `pager-line-${String(i + 1).padStart(3, "0")}`).join("\n") + "\n");
  return folder;
}

/** A "bash" that skips the start-up files: the system's bash completion alone takes seconds to load. */
function quickBash() {
  const dir = tempDir("zuvo-e2e-bin-");
  const path = join(dir, "bash");
  writeFileSync(path, "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  return path;
}

function withTerminalProgram(body) {
  const folder = fixtureFolder();
  const home = tempDir("zuvo-e2e-home-");
  const env = { ZUVO_OPEN_PATH: folder, ZUVO_TERMINAL_RENDERER: "dom", SHELL: quickBash(), HOME: home, PS1: "$ ", LESS: "", LESSHISTFILE: "-" };
  return suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async (session, program) => {
    const banner = session.page.locator(".zv-trust-banner");
    await banner.waitFor({ timeout: 15_000 });
    await banner.getByRole("button", { name: "Trust this folder" }).click();
    await banner.waitFor({ state: "detached" });
    await session.page.locator(".zv-tree").waitFor({ timeout: 15_000 });
    try {
      await body(session, program, folder);
    } catch (error) {
      await session.page.screenshot({ path: screenshotPath("zuvo-terminal-failure.png") }).catch(() => undefined);
      throw error;
    }
  });
}

const rows = (page) => page.locator(".zv-session-pane .xterm-rows").first().innerText();

async function terminalList(bridge) {
  const res = await callCommand(bridge, "terminal_list");
  assert.equal(res.ok, true, JSON.stringify(res.body));
  return res.body;
}

/** Opens a terminal (in the panel with its chord, or through the palette in the editor area) and waits for the prompt. */
async function openTerminal(page, { editorArea = false } = {}) {
  if (editorArea) {
    await page.keyboard.press("Control+Shift+P");
    await page.keyboard.type("New Terminal in Editor Area");
    await page.keyboard.press("Enter");
  } else {
    await page.keyboard.press("Control+Shift+Backquote");
  }
  const pane = page.locator(".zv-session-pane").first();
  await pane.waitFor({ timeout: 10_000 });
  await until(async () => (await pane.getAttribute("data-phase")) === "live", "the terminal to run");
  await until(async () => (await rows(page)).includes("$"), "the prompt");
  await page.locator(".zv-terminal").first().click();
  return pane;
}

async function run(page, line) {
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

/** Waits until the folder's saved layout holds a pane of that session. */
function layoutSavedWith(bridge, sessionId) {
  return until(async () => {
    const saved = await callCommand(bridge, "workspace_session_load");
    return typeof saved.body === "string" && saved.body.includes(`"sessionId":${sessionId}`);
  }, "the layout to be saved with the session");
}

const count = (text, needle) => text.split(needle).length - 1;

describe("terminal panes", () => {
  it("runs a shell, follows the pane's size, replays once after a reload, keeps a pager's screen, and stops its processes on close", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withTerminalProgram(async ({ page }, program) => {
      await openTerminal(page, { editorArea: true });
      const term = page.locator(".zv-terminal").first();

      await run(page, "echo marker-$((6*7))");
      await until(async () => count(await rows(page), "marker-42") === 1, "the command's output");
      const [listed] = await terminalList(program.bridge);
      assert.equal(listed.running, true);
      assert.equal(listed.kind, "shell");

      // The pane's size reaches the pseudo-terminal.
      await run(page, "stty size");
      const sizeOf = async () => `${await term.getAttribute("data-rows")} ${await term.getAttribute("data-cols")}`;
      const before = await sizeOf();
      await until(async () => (await rows(page)).includes(before), `stty to say ${before}`);
      await page.setViewportSize({ width: 1000, height: 700 });
      await until(async () => (await sizeOf()) !== before, "the emulator to follow the window");
      const after = await sizeOf();
      await run(page, "stty size");
      await until(async () => (await rows(page)).includes(after), `stty to say ${after}`);

      // A background child of the shell, to check that closing the pane ends it too.
      await run(page, "sleep 300 & echo child=$!");
      const child = Number((await until(async () => /child=(\d+)/.exec(await rows(page)), "the child's pid"))[1]);

      await page.screenshot({ path: screenshotPath("zuvo-terminal-pane.png") });

      // The layout with the session id is saved; a reload attaches and replays the output once.
      await layoutSavedWith(program.bridge, listed.id);
      await page.reload();
      await page.locator(".zv-session-pane[data-phase=live]").waitFor({ timeout: 15_000 });
      await until(async () => (await rows(page)).includes(`child=${child}`), "the replayed output");
      await sleep(300);
      assert.equal(count(await rows(page), "marker-42"), 1, "replayed output appears once");
      assert.equal((await terminalList(program.bridge)).length, 1, "the reload started no second shell");

      // A pager's alternate screen survives a reload.
      await term.click();
      await run(page, "less pager.txt");
      await until(async () => (await rows(page)).includes("pager-line-010"), "the pager's first page");
      await layoutSavedWith(program.bridge, listed.id);
      await page.reload();
      await page.locator(".zv-session-pane[data-phase=live]").waitFor({ timeout: 15_000 });
      // The pager redraws for the reloaded pane's size, so which lines show may differ; its screen must.
      await until(async () => (await rows(page)).match(/pager-line-\d{3}/g)?.length >= 10, "the pager's screen after the reload");
      const paged = await rows(page);
      assert.equal(count(paged, "marker-42"), 0, "the main screen's output stays hidden behind the pager");
      await page.screenshot({ path: screenshotPath("zuvo-terminal-pager.png") });
      await page.locator(".zv-terminal").first().click();
      await page.keyboard.press("q");
      await until(async () => count(await rows(page), "marker-42") === 1, "the main screen back after the pager");

      // Closing the pane while the shell runs asks; stopping ends the shell and its child.
      const shellPid = listed.pid;
      assert.ok(existsSync(`/proc/${shellPid}`) && existsSync(`/proc/${child}`));
      await page.locator(".dv-tab .zv-tab-close").first().click({ force: true });
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Process still running").waitFor();
      assert.match(await dialog.innerText(), /\(#\d+\) is still running\. Stop it, or keep it running in the background\?/);
      await dialog.getByRole("button", { name: "Stop Process" }).click();
      await page.locator(".zv-session-pane").waitFor({ state: "detached" });
      const gone = (pid) => !existsSync(`/proc/${pid}`) || /\) Z /.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
      await until(() => gone(shellPid) && gone(child), "the shell and its child to end");
      await until(async () => (await terminalList(program.bridge)).length === 0, "the session to be removed");
    });
  });

  it("takes the keyboard when it opens, by its chord and from the palette, so typing never reaches the editor", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withTerminalProgram(async ({ page }, program, folder) => {
      const file = join(folder, "pager.txt");
      const before = readFileSync(file, "utf8");
      const editor = page.locator(`.zv-editor-pane[data-path="${file}"]`);
      const typeIntoEditor = async () => {
        await editor.locator(".view-lines").click();
        await until(async () => page.evaluate(() => !!document.activeElement?.closest(".monaco-editor")), "the editor to have the keyboard");
      };
      await page.locator(`.zv-tree-entry[data-path="${file}"]`).dblclick();
      await editor.locator(".view-lines").getByText("pager-line-001").waitFor({ timeout: 20_000 });

      const routes = [
        { label: "chord", open: () => page.keyboard.press("Control+Shift+Backquote") },
        {
          label: "palette",
          open: async () => {
            await page.keyboard.press("Control+Shift+P");
            await page.keyboard.type("New Terminal in Editor Area");
            await page.keyboard.press("Enter");
          },
        },
      ];
      for (const [index, route] of routes.entries()) {
        await typeIntoEditor();
        await route.open();
        const pane = page.locator(".zv-session-pane").nth(index);
        // Typed at once, as a user who does not wait for the terminal to appear would.
        await page.keyboard.type(`echo opened-by-${route.label}-$((6*7))`);
        await page.keyboard.press("Enter");
        await until(async () => (await pane.locator(".xterm-rows").innerText()).includes(`opened-by-${route.label}-42`), `the keys typed after the ${route.label} to reach the new terminal`);
      }
      assert.equal(readFileSync(file, "utf8"), before);
      assert.equal(await page.locator(".zv-tab-dirty").count(), 0, "the editor took no keys");
    });
  });

  it("offers to keep running in the background only while the program can, and says a refusal once", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withTerminalProgram(async ({ page }, program) => {
      await openTerminal(page);
      const dialog = page.getByRole("dialog");
      const askToClose = async () => {
        const emitted = await callCommand(program.bridge, "plugin:event|emit", { event: "window-close-requested", payload: null });
        assert.equal(emitted.ok, true, JSON.stringify(emitted.body));
        await dialog.getByText("Sessions still running").waitFor();
        return dialog.getByRole("button").allInnerTexts();
      };
      assert.deepEqual(await askToClose(), ["Cancel", "Stop and Close", "Keep Running in Background"]);
      // Headless, the program has no window to hide and no tray to bring it back from.
      await dialog.getByRole("button", { name: "Keep Running in Background" }).click();
      const refusal = page.locator(".zv-toast-message", { hasText: /keep running in the background/i });
      await refusal.first().waitFor();
      assert.equal(await refusal.count(), 1);
      assert.match(await refusal.innerText(), /^ZUVOFORGE could not keep running in the background: [^:]+$/);
      // The question comes back without the choice that failed, and stays so for this run.
      await dialog.getByText("1 terminal running (bash) will stop.", { exact: false }).waitFor();
      assert.deepEqual(await dialog.getByRole("button").allInnerTexts(), ["Cancel", "Stop and Close"]);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.deepEqual(await askToClose(), ["Cancel", "Stop and Close"]);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.equal((await terminalList(program.bridge))[0].running, true, "cancel keeps the terminal");
      await page.keyboard.press("Control+Shift+P");
      await page.keyboard.type("close");
      await page.locator(".zv-palette-row", { hasText: "Close Folder" }).first().waitFor();
      assert.equal(await page.locator(".zv-palette-row", { hasText: "Close Window, Keep Sessions Running" }).count(), 0);
      await page.keyboard.press("Escape");
    });
  });

  it("asks before quitting while a terminal runs, and opening the same session twice is refused", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withTerminalProgram(async ({ page }, program) => {
      const pane = await openTerminal(page);

      // A click on the panel's active tab leaves the panel open.
      const collapsed = () => page.evaluate(() => window.__zuvoDock.getGroup("zuvo-panel")?.api.isCollapsed() ?? null);
      assert.equal(await collapsed(), false);
      await page.locator(".dv-groupview-edge .dv-tab.dv-active-tab .zv-tab-title").click();
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.equal(await collapsed(), false, "the panel stays open");
      assert.ok(await pane.isVisible(), "the panel's terminal stays shown");
      const [listed] = await terminalList(program.bridge);
      const emitted = await callCommand(program.bridge, "plugin:event|emit", { event: "app-quit-requested", payload: null });
      assert.equal(emitted.ok, true, JSON.stringify(emitted.body));
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Quit ZUVOFORGE?").waitFor();
      assert.match(await dialog.innerText(), /1 terminal running \(bash\) will stop\. The pane layout is saved and they can be started again\./);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.equal((await terminalList(program.bridge))[0].running, true, "cancel keeps the terminal");

      // A second pane for the same session shows why it cannot attach.
      await page.evaluate((id) => {
        window.__zuvoDock.addPanel({ id: "second-view", component: "session", title: "Again", params: { kind: "shell", sessionId: id, launch: false } });
      }, listed.id);
      const second = page.locator(".zv-session-pane[data-phase=error]");
      await second.waitFor({ timeout: 10_000 });
      assert.match(await second.innerText(), /This session is already open in another pane\./);
      assert.equal(await page.locator(".zv-session-pane[data-phase=live]").count(), 1, "the first pane stays attached");
    });
  });
  it("opens links in its output only on Ctrl+click and only through the checked opener, never window.open", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withTerminalProgram(async ({ page }) => {
      const opened = [];
      await page.route("**/ipc/shell_open_external", async (route) => {
        opened.push(JSON.parse(route.request().postData() ?? "{}").url);
        await route.fulfill({ status: 200, contentType: "application/json", body: "null" });
      });
      await page.evaluate(() => {
        window.__pageOpens = 0;
        window.open = () => ((window.__pageOpens += 1), null);
        window.confirm = () => ((window.__pageOpens += 1), true);
      });
      await openTerminal(page);
      await run(page, "clear; printf '\\033]8;;http://example.invalid/marked\\033\\\\marked-link\\033]8;;\\033\\\\ and http://example.invalid/plain\\n'");
      await until(async () => (await rows(page)).includes("marked-link and http://example.invalid/plain"), "the links in the output");

      // The middle of some text on screen, found through the row's text node.
      const pointAt = (text) =>
        page.evaluate((wanted) => {
          const walker = document.createTreeWalker(document.querySelector(".zv-session-pane .xterm-rows"), NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const at = node.data.indexOf(wanted);
            if (at < 0) continue;
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + wanted.length);
            const box = range.getBoundingClientRect();
            return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
          }
          return null;
        }, text);
      const hint = page.locator('.zv-session-pane [title^="Ctrl+click to open"]');
      for (const [text, url] of [["marked-link", "http://example.invalid/marked"], ["example.invalid/plain", "http://example.invalid/plain"]]) {
        const point = await until(() => pointAt(text), `${text} on screen`);
        await page.mouse.move(point.x - 3, point.y);
        await page.mouse.move(point.x, point.y);
        await until(async () => (await hint.count()) === 1 && (await hint.getAttribute("title")) === `Ctrl+click to open ${url}`, `the hint over ${text}`);
        await page.mouse.click(point.x, point.y);
        await sleep(300);
        assert.deepEqual(opened, [], `a plain click on ${text} opens nothing`);
        await page.keyboard.down("Control");
        await page.mouse.click(point.x, point.y);
        await page.keyboard.up("Control");
        await until(() => opened.length === 1, `Ctrl+click on ${text} to reach the opener`);
        assert.deepEqual(opened.splice(0), [url]);
      }
      assert.equal(await page.evaluate(() => window.__pageOpens), 0, "neither window.open nor confirm was used");
    });
  });
});
