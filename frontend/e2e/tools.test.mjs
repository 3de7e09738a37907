// End-to-end: a real tool server (server-everything over stdio) added, run, approved, stopped and
// removed through the workbench, headless.
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, clickOvertakingKeys, programSuite, runFromPalette, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const EVERYTHING = join(import.meta.dirname, "..", "..", "tests", "fixtures", "mcp", "node_modules", ".bin", "mcp-server-everything");
const suite = programSuite("tools");
mkdirSync(SHOTS, { recursive: true });

// Started without waiting: the call answers once the question is. A failure is kept as the answer.
const pluginCall = (program, message) =>
  callCommand(program.bridge, "mcp_call", {
    server: "everything", tool: "echo", arguments: { message }, actor: { kind: "plugin", id: "e2e.plugin", command: "e2e.plugin.echo" },
  }).catch((error) => ({ ok: false, body: String(error) }));

describe("tool servers", () => {
  it("adds server-everything from the form, runs its tools, asks for a plugin's calls, then stops and removes it", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync(EVERYTHING)) return t.skip("tests/fixtures/mcp is not installed (scripts/setup runs npm ci there)");
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }, program) => {
      await runFromPalette(page, "MCP: Add Server");
      const pane = page.locator(".zv-mcp-pane");
      await pane.getByRole("heading", { name: "Add an MCP Server" }).waitFor();
      await pane.getByPlaceholder("Files").fill("Everything");
      await pane.getByPlaceholder("npx").fill(EVERYTHING);
      await pane.getByLabel("Arguments, one per line").fill("stdio");
      // A value row without a value is refused before anything is stored.
      await pane.getByRole("button", { name: "Add", exact: true }).click();
      await pane.getByPlaceholder("API_TOKEN").fill("E2E_TOKEN");
      await pane.getByRole("button", { name: "Add and Start" }).click();
      await pane.getByText("Enter a value for E2E_TOKEN.").waitFor();
      assert.deepEqual((await callCommand(program.bridge, "mcp_servers")).body, []);
      await pane.getByRole("textbox", { name: "Environment variables value" }).fill("s3cret-value");
      await pane.getByRole("button", { name: "Add and Start" }).click();

      // The pane becomes the server's own, on its Tools tab, once it runs.
      await pane.locator(".zv-mcp-status[data-status=running]").waitFor({ timeout: 30_000 });
      await page.locator(".dv-tab", { hasText: "MCP: Everything" }).waitFor();
      const echo = pane.locator('.zv-mcp-tool[data-tool="echo"]');
      await echo.waitFor();
      assert.match(await echo.innerText(), /read-only/);
      assert.match(await echo.locator(".zv-mcp-verdict").innerText(), /^Ask \(no rule\)$/);
      const servers = (await callCommand(program.bridge, "mcp_servers")).body;
      assert.deepEqual(servers.map((s) => [s.id, s.status, s.envNames]), [["everything", "running", ["E2E_TOKEN"]]]);
      await page.screenshot({ path: join(SHOTS, "tools-pane.png") });

      // Running a tool yourself counts as your approval.
      await echo.locator(".zv-mcp-tool-row").click();
      await echo.locator("#zv-mcp-field-message").fill("hello from the form");
      await echo.getByRole("button", { name: "Run Tool" }).click();
      const outcome = echo.locator(".zv-mcp-outcome");
      await until(async () => (await outcome.innerText()).includes("Echo: hello from the form"), "the echo result");
      assert.match(await outcome.innerText(), /^Approved by you/);

      const image = pane.locator('.zv-mcp-tool[data-tool="get-tiny-image"]');
      await image.locator(".zv-mcp-tool-row").click();
      await image.getByRole("button", { name: "Run Tool" }).click();
      await image.locator("img[alt='Image from the tool']").waitFor();
      assert.ok(await image.locator("img").evaluate((img) => img.complete && img.naturalWidth > 0), "the image decodes");

      // A Deny for every tool of the server refuses a run, and names the wildcard rule.
      await pane.getByRole("combobox", { name: "Rule for every tool of this server" }).selectOption("deny");
      await until(async () => (await echo.locator(".zv-mcp-verdict").innerText()) === "Deny (rule mcp__everything__*)", "the deny verdict");
      await pane.locator(".zv-mcp-chip", { hasText: "mcp__everything__*" }).waitFor();
      await echo.locator(".zv-mcp-tool-row").click();
      await echo.getByText("A rule denies this tool: running it is refused.").waitFor();
      await echo.locator("#zv-mcp-field-message").fill("refused");
      await echo.getByRole("button", { name: "Run Tool" }).click();
      await until(async () => (await outcome.innerText()).startsWith("Denied by a rule"), "the denied outcome");
      await pane.locator(".zv-mcp-chip", { hasText: "mcp__everything__*" }).getByRole("button", { name: "Remove rule" }).click();
      await until(async () => (await echo.locator(".zv-mcp-verdict").innerText()) === "Ask (no rule)", "the rule removed");

      // Two plugin calls queue two questions; the first is allowed, the second denied with Escape.
      const first = pluginCall(program, "first plugin call");
      const dialog = page.getByRole("dialog", { name: "Tool call approval" });
      await until(async () => (await dialog.innerText()).includes('"message": "first plugin call"'), "the first question");
      const second = pluginCall(program, "second plugin call");
      await until(async () => (await callCommand(program.bridge, "tool_rules")).ok, "the bridge answering meanwhile");
      assert.match(await dialog.innerText(), /^Run Echo Tool from Everything\?/);
      assert.match(await dialog.innerText(), /The server says the tool is read-only \(its own claim\)\./);
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Deny");
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.screenshot({ path: join(SHOTS, "tools-approval-1024.png") });
      await page.setViewportSize({ width: 1400, height: 860 });
      await dialog.getByRole("button", { name: "Allow" }).click();
      const allowed = await first;
      assert.equal(allowed.body.outcome, "approved");
      assert.equal(allowed.body.result.content[0].text, "Echo: first plugin call");
      await until(async () => (await dialog.innerText()).includes('"message": "second plugin call"'), "the second question");
      await page.keyboard.press("Escape");
      const denied = await second;
      assert.equal(denied.body.outcome, "refused");
      await dialog.waitFor({ state: "detached" });

      // The Output tab shows the server's log.
      await pane.getByRole("tab", { name: "Output" }).click();
      await until(async () => (await pane.locator(".zv-mcp-log").innerText()).includes(`[zuvo] starting ${EVERYTHING} stdio`), "the start line");
      await page.screenshot({ path: join(SHOTS, "tools-output.png") });

      // The stored value shows as "Stored", never echoed back.
      await pane.getByRole("tab", { name: "Configuration" }).click();
      const value = pane.getByRole("textbox", { name: "Environment variables value" });
      assert.equal(await value.inputValue(), "");
      assert.equal(await value.getAttribute("placeholder"), "Stored");
      assert.equal(await page.evaluate(() => document.body.innerHTML.includes("s3cret-value")), false);

      // Stop, then remove with its question.
      await pane.getByRole("button", { name: "Stop", exact: true }).click();
      await pane.locator(".zv-mcp-status[data-status=stopped]").waitFor();
      await pane.getByRole("button", { name: "More actions" }).click();
      await page.locator(".zv-menu").getByText("Remove Server…").click();
      const question = page.getByRole("dialog", { name: "Remove Everything?" });
      assert.match(await question.innerText(), /with the 1 value stored for it in the system keyring/);
      await question.getByRole("button", { name: "Remove" }).click();
      await pane.getByText("There is no MCP server “everything”. It may have been removed.").waitFor();
      assert.deepEqual((await callCommand(program.bridge, "mcp_servers")).body, []);
    });
  });

  it("keeps a command typed ahead of a click into the next field in its own field, up to the saving click", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }, program) => {
      await runFromPalette(page, "MCP: Add Server");
      const pane = page.locator(".zv-mcp-pane");
      await pane.getByRole("heading", { name: "Add an MCP Server" }).waitFor();
      await pane.getByPlaceholder("Files").pressSequentially("Fast");
      const command = pane.getByPlaceholder("npx");
      const args = pane.getByLabel("Arguments, one per line");
      await command.pressSequentially("/usr/bin/ec");
      // "ho" was typed before the click into Arguments but reaches the page after it.
      await clickOvertakingKeys(page, args, "ho");
      await page.keyboard.type("hello");
      assert.equal(await command.inputValue(), "/usr/bin/echo");
      assert.equal(await args.inputValue(), "hello");
      await clickOvertakingKeys(page, pane.getByRole("button", { name: "Add and Start" }), "\nworld");
      await until(async () => (await callCommand(program.bridge, "mcp_servers")).body.length === 1, "the server stored");
      const [server] = (await callCommand(program.bridge, "mcp_servers")).body;
      assert.deepEqual([server.command, server.args], ["/usr/bin/echo", ["hello", "world"]]);
    });
  });
});
