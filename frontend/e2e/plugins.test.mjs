// End-to-end: a plugin installed from a folder through the workbench, its command, pane, terminal
// action and details, disabled and enabled, then uninstalled; its page's CSS reaches no server.
// A plugin's view runs its items, one in the plugin's own folder; the lists follow the workspace
// and its trust.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, realpathSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, tempDir, until } from "./harness.mjs";

const suite = programSuite("plugins");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const EVERYTHING = join(import.meta.dirname, "..", "..", "tests", "fixtures", "mcp", "node_modules", ".bin", "mcp-server-everything");

// A 1×1 PNG, the plugin's icon.
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkaPhfDwAFgwJ/lK8B3QAAAABJRU5ErkJggg==", "base64");

function writePlugin(folder, cssProbe) {
  mkdirSync(join(folder, "skills", "tidy"), { recursive: true });
  writeFileSync(
    join(folder, "zuvoforge-plugin.json"),
    JSON.stringify({
      id: "acme.hello",
      name: "Acme Hello",
      version: "1.2.0",
      publisher: "Acme",
      description: "Greets, shows a page and runs a command",
      icon: "icon.png",
      contributes: {
        commands: [
          { id: "acme.hello.greet", title: "Greet", category: "Acme", action: { type: "notify", message: "Hello from Acme" } },
          { id: "acme.hello.page", title: "Open Page", category: "Acme", action: { type: "openPane", pane: "main" } },
          { id: "acme.hello.echo", title: "Echo", category: "Acme", action: { type: "callTool", server: "everything", tool: "echo", arguments: { message: "from acme" } } },
          { id: "acme.hello.run", title: "Run Answer", category: "Acme", action: { type: "runInTerminal", command: "echo plugin-ran-$((6*7)) in $PWD", cwd: "workspace" } },
        ],
        panes: [{ id: "main", title: "Acme Page", html: "main.html" }],
        skills: "skills",
      },
    }),
  );
  writeFileSync(join(folder, "icon.png"), PNG);
  writeFileSync(
    join(folder, "main.html"),
    `<!doctype html><html><head><title>Acme</title><style>.probe { background: url(${cssProbe}); min-height: 40px; }</style></head>` +
      '<body><h1>Acme page</h1><p class="probe">A <a href="https://example.org">link</a> in the info colour.</p><img src="icon.png" width="16" height="16" alt="icon"></body></html>',
  );
  writeFileSync(join(folder, "skills", "tidy", "SKILL.md"), "---\nname: tidy\ndescription: Tidies the files\n---\nSort the imports.\n");
}

// A plugin with a view: one item shows a toast, one runs a command in the plugin's own folder, one
// names a command nobody has.
function writeToolsPlugin(folder) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "zuvoforge-plugin.json"),
    JSON.stringify({
      id: "acme.tools",
      name: "Acme Tools",
      version: "0.3.0",
      contributes: {
        commands: [
          { id: "acme.tools.hi", title: "Say Hi", action: { type: "notify", message: "Hi from the view" } },
          { id: "acme.tools.where", title: "Where Am I", action: { type: "runInTerminal", command: 'echo in-plugin-$((6*7)) "$(pwd -P)"', cwd: "plugin" } },
        ],
        views: [
          {
            id: "tools",
            title: "Toolbox",
            description: "Handy actions",
            items: [
              { label: "Say hi", command: "acme.tools.hi", description: "a toast" },
              { label: "Where am I", command: "acme.tools.where" },
              { label: "Nothing", command: "acme.nothing" },
            ],
          },
        ],
      },
    }),
  );
}

/** A loopback server that counts the requests it gets. */
async function countingServer() {
  const seen = [];
  const server = createServer((req, res) => {
    seen.push(req.url);
    res.end("x");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { seen, url: `http://127.0.0.1:${server.address().port}/x`, close: () => new Promise((r) => server.close(r)) };
}

const toast = (page, text) => page.locator(".zv-toast", { hasText: text }).first().waitFor();

/** The user's steps; the caller keeps a screenshot of a failure. */
async function steps(page, program, { folder, home, probe }) {
  // Headless mode has no window: the folder dialog is answered by routing its request.
  await page.route((url) => decodeURIComponent(url.pathname).endsWith("/ipc/plugin:dialog|open"), (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(folder) }),
  );
  await runFromPalette(page, "Install Plugin from Folder");
  await toast(page, "Installed Acme Hello: 4 commands, 1 pane, 1 skill.");
  const listed = (await callCommand(program.bridge, "plugins_list")).body;
  assert.deepEqual(listed.map((p) => [p.id, p.error, p.manifest.version]), [["acme.hello", null, "1.2.0"]]);

  // Listed in the Extensions view, with its skill.
  await page.keyboard.press("Control+Shift+X");
  const plugins = page.locator("section[data-section=Plugins]");
  const row = plugins.locator(".zv-plugin-row", { hasText: "Acme Hello" });
  await row.waitFor();
  assert.match(await row.innerText(), /Greets, shows a page and runs a command/);
  assert.match(await row.innerText(), /Acme · 4 commands, 1 pane, 1 skill/);
  assert.ok(await row.locator("img.zv-plugin-icon").evaluate((img) => img.complete && img.naturalWidth === 1), "the icon decodes");
  await page.locator("section[data-section=Skills] .zv-plugin-row", { hasText: "tidy" }).waitFor();
  assert.match(await page.locator("section[data-section=Skills] .zv-plugin-row", { hasText: "tidy" }).innerText(), /Plugin Acme Hello/);
  await page.screenshot({ path: screenshotPath("plugins-extensions-view.png") });

  await runFromPalette(page, "Acme: Greet");
  await toast(page, "Hello from Acme");

  // Its page: in a frame without scripts, themed, and its CSS fetches nothing.
  await runFromPalette(page, "Acme: Open Page");
  const frame = page.locator("iframe.zv-plugin-frame");
  await frame.waitFor();
  assert.equal(await frame.getAttribute("sandbox"), "");
  await page.frameLocator("iframe.zv-plugin-frame").getByRole("heading", { name: "Acme page" }).waitFor();
  const srcdoc = await frame.getAttribute("srcdoc");
  assert.match(srcdoc, /Content-Security-Policy[^>]*>\s*<style>:root \{ --zuvo-bg: /, "the theme block follows the policy");
  assert.match(srcdoc, /<img src="data:image\/png;base64,/, "the image is inlined");
  await page.waitForTimeout(500);
  assert.deepEqual(probe.seen, [], "the page's CSS made no request");
  await page.screenshot({ path: screenshotPath("plugins-pane-dark-1400.png") });
  await page.setViewportSize({ width: 900, height: 640 });
  await page.screenshot({ path: screenshotPath("plugins-pane-dark-900.png") });
  await page.setViewportSize({ width: 1400, height: 860 });
  await runFromPalette(page, "Color Theme: ZUVO Light");
  await until(async () => (await page.locator("html").getAttribute("data-theme")) === "zuvo-light", "the light theme");
  await until(async () => (await frame.getAttribute("srcdoc")) !== srcdoc, "the page rethemed");
  assert.match(await frame.getAttribute("srcdoc"), /color-scheme: light;/);
  await page.screenshot({ path: screenshotPath("plugins-pane-light-1400.png") });
  assert.deepEqual(probe.seen, [], "the rethemed page made no request either");

  // callTool goes through the permission rules: the plugin's call asks, and its result is the toast.
  assert.ok(existsSync(EVERYTHING), "scripts/setup installs server-everything into tests/fixtures/mcp");
  const input = { id: null, name: "Everything", transport: "stdio", command: EVERYTHING, args: ["stdio"], cwd: null, url: null, timeoutMs: 60_000, env: [], headers: [], enabled: null };
  const saved = await callCommand(program.bridge, "mcp_server_save", { input });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
  await callCommand(program.bridge, "mcp_server_start", { id: "everything" });
  await until(async () => (await callCommand(program.bridge, "mcp_servers")).body.some((s) => s.status === "running"), "server-everything to run", 30_000);
  await runFromPalette(page, "Acme: Echo");
  const approval = page.getByRole("dialog", { name: "Tool call approval" });
  await until(async () => (await approval.innerText()).includes('"message": "from acme"'), "the plugin's tool call question");
  await approval.getByRole("button", { name: "Allow" }).click();
  await toast(page, "Echo: Echo: from acme");

  // runInTerminal asks first, then runs; without a folder open, in the user's home.
  await runFromPalette(page, "Acme: Run Answer");
  const dialog = page.getByRole("dialog");
  await dialog.getByText("The plugin acme.hello (Run Answer) wants to run this in a new terminal, in your user folder:").waitFor();
  await dialog.getByRole("button", { name: "Run" }).click();
  const terminal = page.locator(".zv-session-pane .xterm-rows").first();
  const expected = `plugin-ran-42 in ${home}`;
  let shown = "";
  await until(async () => (shown = await terminal.innerText()).includes(expected), "the plugin's command output", 20_000).catch((error) => {
    throw new Error(`${error.message}; the terminal shows: ${JSON.stringify(shown)}`);
  });

  // Details, then disabled: the commands go and the pane says why.
  await row.click();
  const details = page.locator(".zv-plugin-details");
  await details.getByText("Commands (4)").waitFor();
  assert.match(await details.innerText(), /Runs “echo plugin-ran-\$\(\(6\*7\)\) in \$PWD” in a new terminal \(asks first\)/);
  await page.screenshot({ path: screenshotPath("plugins-details.png") });
  await details.getByRole("button", { name: "Disable", exact: true }).click();
  await details.getByRole("button", { name: "Enable", exact: true }).waitFor();
  await row.getByText("Disabled").waitFor();
  await page.locator(".dv-tab", { hasText: "Acme Page" }).click();
  await page.getByText("Acme Hello is disabled. Enable it in Extensions to show this page.").waitFor();
  await page.keyboard.press("Control+Shift+P");
  await page.keyboard.type("Acme: Greet");
  await page.locator(".zv-palette-empty").or(page.getByRole("option").first()).first().waitFor();
  assert.equal(await page.getByRole("option").filter({ hasText: "Acme: Greet" }).count(), 0, "a disabled plugin's command is gone");
  await page.keyboard.press("Escape");

  // Uninstalled after the confirmation.
  await row.getByRole("button", { name: "Manage" }).click();
  await page.getByRole("menuitem", { name: "Uninstall…" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Uninstall" }).click();
  await toast(page, "Uninstalled Acme Hello.");
  await plugins.getByText("No plugins installed.").waitFor();
  assert.deepEqual((await callCommand(program.bridge, "plugins_list")).body, []);
}

/** The names listed in one section of the Extensions view. */
const rowNames = (page, section) => page.locator(`section[data-section=${section}] .zv-plugin-row`).allInnerTexts();

async function viewAndRefreshSteps(page, program, { source, dataDir, project }) {
  let chosen = source;
  await page.route((url) => decodeURIComponent(url.pathname).endsWith("/ipc/plugin:dialog|open"), (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(chosen) }),
  );
  await runFromPalette(page, "Install Plugin from Folder");
  await toast(page, "Installed Acme Tools: 2 commands, 1 view.");

  // Its view: a button in the activity bar, the items below the description in the side bar.
  await page.getByRole("button", { name: "Toolbox (Acme Tools)" }).click();
  const view = page.locator(".zv-plugin-view");
  await view.getByRole("heading", { name: "Toolbox" }).waitFor();
  assert.match(await view.innerText(), /Handy actions/);
  const item = (label) => view.locator(".zv-plugin-view-item", { hasText: label });
  assert.equal(await item("Nothing").getAttribute("title"), "acme.nothing is not available");
  assert.ok(await item("Nothing").isDisabled(), "an item without its command is disabled");
  await page.screenshot({ path: screenshotPath("plugins-view.png") });
  await item("Say hi").click();
  await toast(page, "Hi from the view");

  // The item's runInTerminal asks, then runs in the plugin's own folder, not the user's home.
  const installed = (await callCommand(program.bridge, "plugins_list")).body[0].path;
  await item("Where am I").click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText(`The plugin acme.tools (Where Am I) wants to run this in a new terminal, in ${installed}:`).waitFor();
  await dialog.getByRole("button", { name: "Run" }).click();
  const expected = `in-plugin-42 ${realpathSync(installed)}`;
  let shown = "";
  await until(async () => (shown = await page.locator(".zv-session-pane .xterm-rows").first().innerText()).includes(expected), "the command's output in the plugin's folder", 20_000).catch((error) => {
    throw new Error(`${error.message}; the terminal shows: ${JSON.stringify(shown)}`);
  });

  // A plugin copied in behind the program's back shows once the workspace root changes; a
  // workspace skill only once the folder is trusted.
  const quiet = join(dataDir, "plugins", "acme.quiet");
  mkdirSync(quiet);
  writeFileSync(join(quiet, "zuvoforge-plugin.json"), JSON.stringify({ id: "acme.quiet", name: "Acme Quiet", version: "1.0.0" }));
  await page.getByRole("button", { name: "Extensions", exact: true }).first().click();  // the terminal has the keys
  await page.locator("section[data-section=Plugins] .zv-plugin-row", { hasText: "Acme Tools" }).waitFor();
  assert.equal((await rowNames(page, "Plugins")).some((r) => r.includes("Acme Quiet")), false, "not listed before a refresh");
  chosen = project;
  await runFromPalette(page, "Workspace: Open Folder");
  await page.locator("section[data-section=Plugins] .zv-plugin-row", { hasText: "Acme Quiet" }).waitFor();
  assert.equal((await rowNames(page, "Skills")).some((r) => r.includes("deploy")), false, "an untrusted folder's skill is not listed");
  await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
  await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
  const skill = page.locator("section[data-section=Skills] .zv-plugin-row", { hasText: "deploy" });
  await skill.waitFor();
  assert.match(await skill.innerText(), /This folder/);
  await page.screenshot({ path: screenshotPath("plugins-sections-trusted.png") });

  // Disabled, its view leaves the activity bar at once.
  const viewButton = page.getByRole("button", { name: "Toolbox (Acme Tools)" });
  assert.equal(await viewButton.count(), 1);
  await page.locator("section[data-section=Plugins] .zv-plugin-row", { hasText: "Acme Tools" }).getByRole("button", { name: "Manage" }).click();
  await page.getByRole("menuitem", { name: "Disable", exact: true }).click();
  await viewButton.waitFor({ state: "detached" });
}

describe("plugins", () => {
  it("installs a plugin from a folder, runs its commands and page, disables it and uninstalls it", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const probe = await countingServer();
    const folder = join(tempDir("zuvo-e2e-plugin-src-"), "acme");
    writePlugin(folder, probe.url);
    try {
      const home = tempDir("zuvo-e2e-home-");
      const env = { ZUVO_TERMINAL_RENDERER: "dom", SHELL: "/bin/bash", HOME: home };
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }, program) => {
        try {
          await steps(page, program, { folder, home, probe });
        } catch (error) {
          await page.screenshot({ path: screenshotPath("plugins-failure.png") }).catch(() => undefined);
          throw error;
        }
      });
    } finally {
      await probe.close();
    }
  });

  it("runs a plugin view's items, one in the plugin's folder, and refreshes the lists with the workspace and its trust", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const source = join(tempDir("zuvo-e2e-plugin-src-"), "acme.tools");
    writeToolsPlugin(source);
    const project = tempDir("zuvo-e2e-project-");
    mkdirSync(join(project, ".zuvoforge", "skills", "deploy"), { recursive: true });
    writeFileSync(join(project, ".zuvoforge", "skills", "deploy", "SKILL.md"), "---\nname: deploy\ndescription: Ships it\n---\nDeploy carefully.\n");
    const dataDir = tempDir("zuvo-e2e-");
    const env = { ZUVO_TERMINAL_RENDERER: "dom", SHELL: "/bin/bash", HOME: tempDir("zuvo-e2e-home-") };
    await suite.withProgram({ dataDir, env }, async ({ page }, program) => {
      try {
        await viewAndRefreshSteps(page, program, { source, dataDir, project });
      } catch (error) {
        await page.screenshot({ path: screenshotPath("plugins-view-failure.png") }).catch(() => undefined);
        throw error;
      }
    });
  });

  it("hands a skill typed as /<name> in a chat to the agent as its instructions after the message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const bin = tempDir("zuvo-e2e-skill-bin-");
    symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
    const home = tempDir("zuvo-e2e-skill-home-");
    const log = join(home, "fake-agents.log");
    const skill = join(tempDir("zuvo-e2e-skill-src-"), "tidy");
    mkdirSync(skill);
    writeFileSync(join(skill, "SKILL.md"), "---\nname: tidy\ndescription: Tidies  the   files\n---\nSort the imports.\n\n```ts\nimport a from 'a';\n```\n");
    const env = { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: log, ZUVO_OPEN_PATH: tempDir("zuvo-e2e-skill-folder-") };
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }, program) => {
      const installed = await callCommand(program.bridge, "skill_install", { path: skill });
      assert.equal(installed.status, 200, JSON.stringify(installed.body));
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await page.locator("[data-dashboard] [data-agent=claude]").waitFor({ timeout: 20_000 });
      await page.locator("[data-dashboard] [data-agent=claude]").click();
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 20_000 });
      const input = page.locator(".zv-chat textarea.zv-chat-input");
      await input.fill("/tidy the new module");
      await input.press("Enter");
      const expected = 'the new module\n\nUse the skill "tidy" (Tidies the files) for this. Its instructions:\n````markdown\nSort the imports.\n\n```ts\nimport a from \'a\';\n```\n````';
      const sent = () =>
        readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line).input).filter((input) => input?.type === "user").map((input) => input.message.content);
      const blocks = await until(() => { try { return sent().find((b) => b.some((x) => x.type === "text" && x.text.includes("the new module"))); } catch { return undefined; } }, "the message at the fake claude", 20_000);
      assert.deepEqual(blocks.filter((b) => b.type === "text").map((b) => b.text), [expected]);
    });
  });
});
