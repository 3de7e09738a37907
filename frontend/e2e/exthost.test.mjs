// End-to-end: installed extensions with code run in our extension host under the real program:
// a command with its status item, a language client on bash-language-server, a tree view, a web
// view, and the notice after the host dies four times.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, startScriptedFake, tempDir, until, untilCompletion } from "./harness.mjs";
import { FIXTURE_NAMESPACE as NS, fixtureVsix, publishRoutes, writeVsix } from "./registryFixture.mjs";

const BASH_LS = join(import.meta.dirname, "..", "..", "tests", "peers", "node_modules", "bash-language-server", "out", "cli.js");

const suite = programSuite("extension host");
const NAME = "hello-host";

function buildVsix(dir) {
  const manifest = {
    name: NAME, publisher: NS, version: "1.0.0", displayName: "Hello Host", engines: { vscode: "^1.90.0" }, main: "./extension.js",
    activationEvents: ["onStartupFinished"], contributes: { commands: [{ command: "helloHost.greet", title: "Hello Host: Greet" }] },
  };
  const code = [
    'const vscode = require("vscode");',
    "exports.activate = (context) => {",
    "  const item = vscode.window.createStatusBarItem(vscode.StatusBarAlignment.Left);",
    '  item.text = "$(smiley) Hello item";',
    '  item.command = "helloHost.greet";',
    "  item.show();",
    '  const out = vscode.window.createOutputChannel("Hello Host");',
    '  out.appendLine("activated in " + process.version);',
    '  context.subscriptions.push(item, out, vscode.commands.registerCommand("helloHost.greet", () => vscode.window.showInformationMessage("Hello from the extension host")));',
    "};",
  ].join("\n");
  return writeVsix(join(dir, `${NS}.${NAME}-1.0.0.vsix`), { "package.json": JSON.stringify(manifest), "extension.js": code });
}

describe("extension host", () => {
  it("runs an installed extension: its status item shows and its command shows its message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const work = tempDir("zuvo-e2e-exthost-");
    const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
    const api = `${fake.url}/api`;
    fake.script(publishRoutes(api, NAME, buildVsix(work), "Hello Host"));
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work } }, async ({ page }, program) => {
        const installed = await callCommand(program.bridge, "ext_install", { id: `${NS}.${NAME}`, version: null });
        assert.deepEqual(installed.body, [`${NS}.${NAME}`]);
        // Installed from outside the page: the Extensions view reads the list again.
        await page.keyboard.press("Control+Shift+X");
        await page.locator(`[data-section="Installed"] [data-addon="ext:${NS}.${NAME}"]`).waitFor();
        const item = page.locator(".zv-statusbar .zv-status-item").filter({ hasText: "Hello item" });
        await item.waitFor({ timeout: 60_000 });
        // The "$(smiley)" in its text is drawn as the icon, not shown as text.
        await item.locator('[data-codicon="smiley"]').waitFor();
        assert.equal((await item.innerText()).trim(), "Hello item");
        await page.screenshot({ path: screenshotPath("exthost-status-item.png") });
        await runFromPalette(page, "Hello Host: Greet");
        const toast = page.locator(".zv-toast").filter({ hasText: "Hello from the extension host" });
        await toast.waitFor({ timeout: 20_000 });
        await page.screenshot({ path: screenshotPath("exthost-command.png") });
      });
    } finally {
      fake.stop();
    }
  });

  it("a language client on bash-language-server gives completion, hover, a problem and a rename", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-bash-");
    const script = join(folder, "greet.sh");
    writeFileSync(script, '#!/bin/bash\ngreeting="hello world"\necho $greeting\n');
    await withFixtures(["bash-client"], { folder, env: { ZUVO_FIXTURE_BASH_LS: BASH_LS } }, async (page) => {
      await page.locator(`.zv-tree-entry[data-path="${script}"]`).dblclick();
      const editor = page.locator(`.zv-editor-pane[data-path="${script}"]`);
      await editor.locator(".view-lines").getByText("echo $greeting").waitFor();

      // shellcheck's advice through the server reaches the Problems pane.
      await page.locator('[data-status="problems"]').click();
      const problem = page.locator(".zv-problem-row", { hasText: "Double quote to prevent globbing" });
      await problem.first().waitFor({ timeout: 60_000 });
      assert.match(await problem.first().innerText(), /greet\.sh.*\[3, 6\]/s);
      await page.screenshot({ path: screenshotPath("exthost-lsp-problems.png") });

      await editor.locator(".view-lines").getByText("echo $greeting").hover({ position: { x: 60, y: 5 } });
      await until(async () => /greeting/.test((await page.locator(".monaco-hover").allInnerTexts()).join(" ")), "the server's hover for the variable", 20_000);
      await page.screenshot({ path: screenshotPath("exthost-lsp-hover.png") });

      await editor.locator(".view-lines").getByText("echo $greeting").click();
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      await page.keyboard.type("echo $gree");
      await untilCompletion(page, "greeting", 30_000);
      await page.screenshot({ path: screenshotPath("exthost-lsp-completion.png") });
      await page.keyboard.press("Escape");
      await page.keyboard.press("Control+z");

      await editor.locator(".view-lines").getByText("greeting=").click({ position: { x: 10, y: 5 } });
      await page.keyboard.press("F2");
      const input = page.locator(".rename-box input");
      await input.waitFor({ timeout: 20_000 });
      await input.fill("salutation");
      await page.keyboard.press("Enter");
      await until(async () => (await editor.locator(".view-lines").innerText()).replace(/\u00a0/g, " ").includes("echo $salutation"), "the rename in both places", 20_000);
      assert.match((await editor.locator(".view-lines").innerText()).replace(/\u00a0/g, " "), /salutation="hello world"/);
    });
  });

  it("a tree view lists its items in the Explorer and a web view answers its page without reaching the bridge", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-views-");
    writeFileSync(join(folder, "basket.fruit"), "apple\npear\n");
    await withFixtures(["probe-views"], { folder }, async (page, program) => {
      const section = page.locator('[data-view-id="probeViews.fruit"]');
      await section.getByRole("button", { name: "Fruit Basket" }).waitFor({ timeout: 30_000 });
      const rows = section.locator(".zv-ext-tree-row");
      await until(async () => (await rows.count()) === 5, "five rows of fruit", 30_000);
      const labels = async () => (await rows.locator(".zv-ext-tree-label").allInnerTexts()).join(",");
      assert.equal(await labels(), "Citrus,Lemon,Orange,Berries,Strawberry");
      const row = (label) => rows.filter({ has: page.locator(".zv-ext-tree-label", { hasText: new RegExp(`^${label}$`) }) });
      // Icons: the group's own image from the extension's folder, "$(star)" in the description.
      assert.match(await row("Citrus").locator("img.zv-ext-icon").getAttribute("src"), /^data:image\/svg\+xml;base64,/);
      await row("Lemon").locator('.zv-ext-tree-description [data-codicon="star"]').waitFor();
      assert.equal((await row("Lemon").locator(".zv-ext-tree-description").innerText()).trim(), "ripe");

      // The tooltip the provider gives on hover, its Markdown marks dropped.
      await row("Lemon").hover();
      await until(async () => (await row("Lemon").getAttribute("title")) === "Lemon, fresh today", "the resolved tooltip", 20_000);

      // A checkbox reaches the extension, which names what is picked.
      await row("Lemon").locator(".zv-ext-tree-check").check();
      await page.locator(".zv-toast").filter({ hasText: "Picked: Lemon" }).waitFor({ timeout: 20_000 });
      assert.equal(await row("Lemon").getAttribute("aria-checked"), "true");

      // The inline action shows on hover and gets the extension's element; the context menu has the rest.
      await row("Orange").hover();
      await row("Orange").getByRole("button", { name: "Eat" }).click();
      await page.locator(".zv-toast").filter({ hasText: "Ate the Orange" }).waitFor({ timeout: 20_000 });
      await until(async () => (await labels()) === "Citrus,Lemon,Berries,Strawberry", "the eaten fruit gone", 20_000);
      await row("Strawberry").click({ button: "right" });
      await page.getByRole("menuitem", { name: "Weigh" }).click();
      await page.locator(".zv-toast").filter({ hasText: "The Strawberry weighs 120 g" }).waitFor({ timeout: 20_000 });
      await page.screenshot({ path: screenshotPath("exthost-tree-actions.png") });

      await row("Citrus").locator(".zv-ext-tree-twisty").click();
      await until(async () => (await rows.count()) === 3, "Citrus folded", 10_000);
      // The view's title action runs in the host, whose refresh brings the new item.
      await section.getByRole("button", { name: "Add Fruit" }).click();
      await until(async () => (await labels()) === "Citrus,Berries,Strawberry,Cherry", "the added fruit", 20_000);
      await page.screenshot({ path: screenshotPath("exthost-tree.png") });


      // The extension's own container in the activity bar: its only view, empty, shows the welcome
      // content, whose command link stocks it.
      const standButton = page.locator('.zv-activitybar [data-container="probeStand"]');
      assert.equal(await standButton.getAttribute("title"), "Fruit Stand");
      await standButton.click();
      const sidebar = page.locator('.zv-sidebar[data-view="ext:probeStand"]');
      assert.equal((await sidebar.locator(".zv-view-title").innerText()).trim(), "FRUIT STAND: STAND");
      await sidebar.getByText("The stand is empty.").waitFor({ timeout: 20_000 });
      assert.ok(await sidebar.getByRole("link", { name: "the guide" }).isVisible());
      await page.screenshot({ path: screenshotPath("exthost-stand-welcome.png") });
      await sidebar.getByRole("button", { name: "Stock the Stand" }).click();
      const standRows = sidebar.locator(".zv-ext-tree-row .zv-ext-tree-label");
      await until(async () => (await standRows.allInnerTexts()).join(",") === "Apples,Pears", "the stocked stand", 20_000);
      assert.equal(await sidebar.getByText("The stand is empty.").count(), 0);
      await page.screenshot({ path: screenshotPath("exthost-stand.png") });

      // The panel's container has its button in the activity bar too; the secondary side bar's is a
      // tab there beside Agent Activity, and no button.
      // Its theme icon has no picture here, so the button draws the generic one rather than nothing.
      await page.locator('.zv-activitybar [data-container="probeLog"] svg').waitFor();
      await page.locator('.zv-activitybar [data-container="probeLog"]').click();
      const treeLabels = (where) => where.locator(".zv-ext-tree-row .zv-ext-tree-label").allInnerTexts().then((l) => l.join(","));
      const logBar = page.locator('.zv-sidebar[data-view="ext:probeLog"]');
      await until(async () => (await treeLabels(logBar)) === "Picked a lemon,Ate an orange", "the log container's rows", 20_000);
      assert.equal((await logBar.locator(".zv-view-title").innerText()).trim(), "FRUIT LOG: LOG");
      assert.equal(await page.locator('.zv-activitybar [data-container="probeScale"]').count(), 0);
      const secondary = page.locator('aside[aria-label="Secondary Side Bar"]');
      await secondary.getByRole("tab", { name: "Fruit Scale" }).click();
      await until(async () => (await treeLabels(secondary)) === "Heavy,Light", "the scale container's rows", 20_000);
      assert.equal(await secondary.getAttribute("data-view"), "ext:probeScale");
      await page.screenshot({ path: screenshotPath("exthost-secondary.png") });
      await secondary.getByRole("tab", { name: "Agent Activity" }).click();
      await secondary.getByText("No agents yet.").waitFor();

      await runFromPalette(page, "Probe Views: Open Panel");
      const frame = page.frameLocator("iframe.zv-webview-frame");
      await frame.getByText("answer: PING FROM THE PAGE").waitFor({ timeout: 30_000 });
      // The icon the extension set draws on the panel's tab.
      const panelTab = page.locator(".zv-tab", { hasText: "Probe Panel" });
      const tabIcon = panelTab.locator("img.zv-ext-icon");
      await tabIcon.waitFor({ timeout: 20_000 });
      assert.match(await tabIcon.getAttribute("src"), /^data:image\/svg\+xml;base64,/);
      const src = await page.locator("iframe.zv-webview-frame").getAttribute("src");
      assert.match(src, /^http:\/\/wvp-[0-9a-f]{32}\.localhost:\d+\/__zuvo\/index\.html\?v=\d+$/);
      await page.screenshot({ path: screenshotPath("exthost-webview.png") });

      // The page is an origin of its own: even holding the key, the bridge refuses it.
      const inner = page.frames().find((f) => f.url().startsWith(src.split("/__zuvo")[0]));
      assert.ok(inner, "the web view's frame");
      const reached = await inner.evaluate(async ({ url, key }) => {
        try {
          const res = await fetch(`${url}/ipc/exthost_paths`, { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: "{}" });
          return `status ${res.status}`;
        } catch (error) {
          return `refused: ${error.message}`;
        }
      }, { url: program.bridge.url, key: program.bridge.key });
      assert.match(reached, /^refused|^status 40[13]/, `the page reached the bridge: ${reached}`);
      const parentRead = await inner.evaluate(() => { try { return window.parent.document.title; } catch { return "blocked"; } });
      assert.equal(parentRead, "blocked");

      // A .fruit file opens in the extension's custom editor, its default for the pattern.
      await page.keyboard.press("Control+Shift+E");
      await page.locator(`.zv-tree-entry[data-path="${join(folder, "basket.fruit")}"]`).dblclick();
      const editorFrame = page.locator('iframe.zv-webview-frame[src^="http://wvc-"]');
      await editorFrame.waitFor({ timeout: 30_000 });
      const fruitFile = page.frameLocator('iframe.zv-webview-frame[src^="http://wvc-"]');
      await fruitFile.getByText("Fruit file").waitFor({ timeout: 30_000 });
      assert.deepEqual(await fruitFile.locator("li").allInnerTexts(), ["apple", "pear"]);
      assert.equal(await page.locator('.zv-editor-pane[data-path$="basket.fruit"]').count(), 0);
      await page.screenshot({ path: screenshotPath("exthost-custom-editor.png") });
    });
  });

  it("a web view panel and a custom editor come back after a restart, the panel handed to its serializer with the state its page saved", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const kept = { folder: tempDir("zuvo-e2e-kept-"), work: tempDir("zuvo-e2e-exthost-"), dataDir: tempDir("zuvo-e2e-") };
    writeFileSync(join(kept.folder, "crate.fruit"), "plum\n");
    const frame = (page) => page.frameLocator('iframe.zv-webview-frame[src^="http://wvp-"]');
    const editor = (page) => page.frameLocator('iframe.zv-webview-frame[src^="http://wvc-"]');
    await withFixtures(["probe-views"], kept, async (page, program) => {
      await page.locator(`.zv-tree-entry[data-path="${join(kept.folder, "crate.fruit")}"]`).dblclick();
      await editor(page).getByText("plum").waitFor({ timeout: 30_000 });
      await runFromPalette(page, "Probe Views: Open Panel");
      await frame(page).getByText("visits: 1").waitFor({ timeout: 30_000 });
      // The page's state is kept where the layout is saved.
      const saved = async () => {
        const layout = await callCommand(program.bridge, "workspace_session_load", {});
        return typeof layout.body === "string" && layout.body.includes('"viewType":"probeViews.panel"') && layout.body.includes('"visits":1') && layout.body.includes("crate.fruit");
      };
      await until(saved, "the panel and its state in the saved layout", 20_000);
    });
    await withFixtures(["probe-views"], { ...kept, again: true }, async (page) => {
      await frame(page).getByText("visits: 2").waitFor({ timeout: 30_000 });
      await frame(page).getByText("answer: PING FROM THE PAGE").waitFor({ timeout: 20_000 });
      await page.locator(".zv-tab", { hasText: "Probe Panel (kept, 1 visits)" }).waitFor({ timeout: 20_000 });
      await page.locator(".zv-tab", { hasText: "crate.fruit" }).click();
      await editor(page).getByText("plum").waitFor({ timeout: 30_000 });
      await page.screenshot({ path: screenshotPath("exthost-webview-kept.png") });
    });
  });

  it("an extension reads its own key from the folder's .vscode file and its update lands there, comments kept", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-config-");
    const file = join(folder, ".vscode", "settings.json");
    mkdirSync(join(folder, ".vscode"));
    writeFileSync(file, '{\n  // how much the probe logs\n  "configProbe.trace": "messages"\n}\n');
    await withFixtures(["config-probe"], { folder }, async (page) => {
      const toast = (text) => page.locator(".zv-toast").filter({ hasText: text });
      await runFromPalette(page, "Config Probe: Show Trace");
      await toast("trace is messages").waitFor({ timeout: 30_000 });
      await runFromPalette(page, "Config Probe: Trace Verbosely");
      // The host hears of the change before the update answers, so the extension reads the new value.
      await toast("trace became verbose").waitFor({ timeout: 20_000 });
      assert.equal(readFileSync(file, "utf8"), '{\n  // how much the probe logs\n  "configProbe.trace": "verbose"\n}\n');
      await page.screenshot({ path: screenshotPath("exthost-config.png") });
      // A change made outside the program reaches the extension too.
      writeFileSync(file, '{\n  "configProbe.trace": "off"\n}\n');
      await until(async () => {
        await runFromPalette(page, "Config Probe: Show Trace");
        return toast("trace is off").first().waitFor({ timeout: 2_000 }).then(() => true, () => false);
      }, "the edited file's value", 30_000);
      assert.equal(await toast("Could not save").count(), 0);

      // The settings page lists the extension's setting; saved in the Workspace scope it goes to the same file.
      await page.keyboard.press("Control+,");
      await page.locator(".zv-settings-search").fill("@ext:zuvo-fixtures.config-probe");
      const row = page.locator('[data-setting="configProbe.trace"]');
      await row.waitFor({ timeout: 10_000 });
      assert.equal((await page.locator(".zv-settings-group-title").innerText()).trim(), "Config Probe");
      assert.match(await row.innerText(), /Trace[\s\S]*How much to log\. \(Overridden by workspace settings\.\)/);
      await page.locator(".zv-settings-scopes").getByRole("tab", { name: "Workspace" }).click();
      await row.locator("select").selectOption({ label: '"messages"' });
      await until(() => readFileSync(file, "utf8") === '{\n  "configProbe.trace": "messages"\n}\n', "the page's save in the file", 10_000);
      for (const [width, height] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width, height });
        await page.screenshot({ path: screenshotPath(`exthost-config-settings-${width}.png`) });
      }
    });
  });

  it("after the fourth unexpected end of the host within five minutes the notice offers a restart", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withFixtures([], { folder: tempDir("zuvo-e2e-kills-") }, async (page, program) => {
      const item = page.locator(".zv-statusbar .zv-status-item").filter({ hasText: "Hello item" });
      await item.waitFor({ timeout: 60_000 });
      let previous = null;
      for (let kill = 1; kill <= 4; kill++) {
        // Killed only once running (its item back), not while it starts: that is a failed start, not a crash.
        let pid = null;
        await until(async () => (await item.count()) === 1 && (pid = hostPid(program.child.pid)) !== null && pid !== previous, `host ${kill} running`, 60_000);
        previous = pid;
        process.kill(pid, "SIGKILL");
        await until(async () => (await item.count()) === 0, `the item gone with host ${kill}`, 20_000);
      }
      const notice = page.locator(".zv-toast").filter({ hasText: "The extension host stopped unexpectedly three times in the last five minutes." });
      await notice.waitFor({ timeout: 20_000 });
      await page.screenshot({ path: screenshotPath("exthost-crash-notice.png") });
      assert.equal(hostPid(program.child.pid), null, "no fifth start");
      await notice.getByRole("button", { name: "Restart Extension Host" }).click();
      await until(async () => hostPid(program.child.pid) !== null, "the host after Restart Extension Host", 30_000);
      await item.waitFor({ timeout: 60_000 });
    });
  });
});

/** The process id of the extension host the program `parent` runs, or null. */
function hostPid(parent) {
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === parent && readFileSync(`/proc/${name}/cmdline`, "utf8").includes("host.cjs")) return Number(name);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

/**
 * The program on a trusted `folder` with the hello-host extension and the named fixtures installed
 * from the fixture registry; `body` runs once the Extensions view lists them. Given the `work` and
 * `dataDir` of an earlier run with `again`, the program starts anew on what that run installed.
 */
async function withFixtures(names, { folder, env = {}, work = tempDir("zuvo-e2e-exthost-"), dataDir = tempDir("zuvo-e2e-"), again = false }, body) {
  const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
  const api = `${fake.url}/api`;
  const routes = publishRoutes(api, NAME, buildVsix(work), "Hello Host");
  for (const name of names) Object.assign(routes, publishRoutes(api, name, fixtureVsix(work, name), name));
  fake.script(routes);
  try {
    await suite.withProgram({ dataDir, env: { ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work, ZUVO_OPEN_PATH: folder, ...env } }, async ({ page }, program) => {
      if (again) {
        await body(page, program);
        return;
      }
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      for (const name of [NAME, ...names]) {
        const installed = await callCommand(program.bridge, "ext_install", { id: `${NS}.${name}`, version: null });
        assert.deepEqual(installed.body, [`${NS}.${name}`]);
      }
      await page.keyboard.press("Control+Shift+X");
      for (const name of [NAME, ...names]) await page.locator(`[data-section="Installed"] [data-addon="ext:${NS}.${name}"]`).waitFor();
      await page.keyboard.press("Control+Shift+E");
      await page.locator(".zv-tree").waitFor();
      await body(page, program);
    });
  } finally {
    fake.stop();
  }
}
