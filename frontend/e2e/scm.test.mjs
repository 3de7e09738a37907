// End-to-end: source control and GitHub against the real program, real git repositories with a
// bare remote, and the fake GitHub of tests/fixtures, in headless Chromium.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { programSuite, startScriptedFake, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("scm");
mkdirSync(SHOTS, { recursive: true });

const GIT_ENV = {
  ...process.env,
  GIT_CONFIG_GLOBAL: "/dev/null",
  GIT_CONFIG_NOSYSTEM: "1",
  GIT_AUTHOR_NAME: "Ann",
  GIT_AUTHOR_EMAIL: "ann@example.com",
  GIT_COMMITTER_NAME: "Ann",
  GIT_COMMITTER_EMAIL: "ann@example.com",
  GIT_AUTHOR_DATE: "2026-01-02T03:04:05Z",
  GIT_COMMITTER_DATE: "2026-01-02T03:04:05Z",
};
const git = (cwd, ...args) => execFileSync("git", args, { cwd, env: GIT_ENV, encoding: "utf8" });

/** A repository with one commit on main; with `remote`, a bare remote that main tracks. */
function makeRepo({ remote = false } = {}) {
  const root = tempDir("zuvo-scm-");
  const work = join(root, "work");
  mkdirSync(work);
  git(work, "init", "-q", "-b", "main");
  git(work, "config", "user.name", "Ann");
  git(work, "config", "user.email", "ann@example.com");
  writeFileSync(join(work, "a.txt"), "line\n");
  git(work, "add", ".");
  git(work, "commit", "-q", "-m", "first");
  let bare = null;
  if (remote) {
    bare = join(root, "remote.git");
    git(root, "init", "-q", "--bare", "-b", "main", bare);
    git(work, "remote", "add", "origin", bare);
    git(work, "push", "-q", "-u", "origin", "main");
  }
  return { work: execFileSync("realpath", [work], { encoding: "utf8" }).trim(), bare };
}

/** Programs named by the repository never run, and no browser opens for the sign-in page. */
const quietEnv = () => ({ XDG_DATA_DIRS: tempDir("zuvo-xdg-"), ZUVO_CREDENTIAL_PREFIX: `zuvo-e2e-${process.pid}-${Date.now()}` });

function withRepoFolder(folder, body, env = {}) {
  return suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder, ...quietEnv(), ...env } }, async (session, program) => {
    const banner = session.page.locator(".zv-trust-banner");
    await banner.waitFor({ timeout: 10_000 });
    await banner.getByRole("button", { name: "Trust this folder" }).click();
    await banner.waitFor({ state: "detached" });
    await session.page.locator(".zv-tree").waitFor();
    await body(session, program);
  });
}

async function showSourceControl(page) {
  await page.getByRole("button", { name: "Source Control" }).first().click();
  await page.locator(".zv-scm").waitFor();
}

const toast = (page, text) => page.locator(".zv-toast", { hasText: text }).first();

/** The fake GitHub on a port of its own, with a script file the test may rewrite. */
function startFakeGitHub(routes) {
  return startScriptedFake("github/fake_github.py", routes, "the fake GitHub");
}

describe("source control", () => {
  it("stages, commits and pushes to a bare remote from the view", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { work, bare } = makeRepo({ remote: true });
    writeFileSync(join(work, "a.txt"), "line\nmore\n");
    await withRepoFolder(work, async ({ page }) => {
      await showSourceControl(page);
      const row = page.locator(`.zv-scm-row[data-section=changes][data-path="${join(work, "a.txt")}"]`);
      await row.waitFor();
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.screenshot({ path: join(SHOTS, "scm-changes-1600.png") });
      await row.hover();
      await row.getByRole("button", { name: "Stage", exact: true }).click();
      await page.locator(`.zv-scm-row[data-section=staged][data-path="${join(work, "a.txt")}"]`).waitFor();
      await page.locator(".zv-scm-message").fill("second");
      await page.locator(".zv-scm-commit-btn").click();
      await toast(page, "Committed ").waitFor();
      assert.equal(git(work, "log", "-1", "--format=%s").trim(), "second");
      await page.getByRole("button", { name: "Push" }).click();
      await toast(page, "Pushed").waitFor({ timeout: 30_000 });
      assert.equal(git(bare, "log", "-1", "--format=%s", "main").trim(), "second");
      await page.setViewportSize({ width: 1000, height: 650 });
      await page.screenshot({ path: join(SHOTS, "scm-pushed-1000.png") });
    });
  });

  it("colours the explorer after edits on disk", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { work } = makeRepo();
    await withRepoFolder(work, async ({ page }) => {
      const badge = (name) => page.locator(`.zv-tree-entry[data-path="${join(work, name)}"] .zv-git-badge`);
      writeFileSync(join(work, "a.txt"), "changed\n");
      writeFileSync(join(work, "new.txt"), "new\n");
      await until(async () => (await badge("a.txt").getAttribute("data-git").catch(() => null)) === "modified", "a.txt marked modified");
      await until(async () => (await badge("new.txt").textContent().catch(() => null)) === "U", "new.txt marked untracked");
      writeFileSync(join(work, "a.txt"), "line\n");
      await until(async () => (await badge("a.txt").count()) === 0, "a.txt no longer marked");
      // A name with a right-to-left override shows the mark as an escape, in the row and its tooltip.
      const spoof = "evil\u202Etxt.exe";
      writeFileSync(join(work, spoof), "x\n");
      await showSourceControl(page);
      const row = page.locator(`.zv-scm-row[data-section=changes][data-path="${join(work, spoof)}"]`);
      await row.waitFor();
      assert.equal(await row.locator(".zv-scm-row-name").textContent(), "evil\\u202Etxt.exe");
      assert.equal(await row.getAttribute("title"), join(work, "evil\\u202Etxt.exe"));
    });
  });

  it("resolves a real conflict in the merge pane and stages the file", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { work } = makeRepo();
    git(work, "checkout", "-q", "-b", "feature");
    writeFileSync(join(work, "a.txt"), "theirs\n");
    git(work, "commit", "-qam", "theirs");
    git(work, "checkout", "-q", "main");
    writeFileSync(join(work, "a.txt"), "mine\n");
    git(work, "commit", "-qam", "mine");
    try {
      git(work, "merge", "-q", "feature");
    } catch {
      // the conflict is the point
    }
    const path = join(work, "a.txt");
    await withRepoFolder(work, async ({ page }) => {
      await showSourceControl(page);
      const row = page.locator(`.zv-scm-row[data-section=conflicts][data-path="${path}"]`);
      await row.hover();
      await row.getByRole("button", { name: "Open File" }).click();
      // The editor's lens opens the merge pane for a conflicted file on disk.
      await page.locator(".codelens-decoration a", { hasText: "Open in Merge Editor" }).first().click();
      const pane = page.locator(`.zv-merge[data-merge-path="${path}"]`);
      await pane.locator(".zv-merge-left", { hasText: "1 conflict left" }).waitFor();
      await page.setViewportSize({ width: 1600, height: 1000 });
      await pane.locator(".codelens-decoration a", { hasText: "Accept Both" }).first().waitFor();
      await page.screenshot({ path: join(SHOTS, "merge-pane-1600.png") });
      await pane.locator(".zv-merge-result .codelens-decoration a", { hasText: "Accept Both Changes" }).first().click();
      await pane.locator(".zv-merge-left", { hasText: "No conflicts left" }).waitFor();
      // The side views' lenses follow the result although their own text stays the same.
      await until(async () => (await pane.locator(".codelens-decoration a", { hasText: "Accept" }).count()) === 0, "no lenses left");
      await page.setViewportSize({ width: 1000, height: 650 });
      await page.screenshot({ path: join(SHOTS, "merge-pane-1000.png") });
      await pane.getByRole("button", { name: "Complete Merge" }).click();
      await toast(page, "a.txt is merged and staged. Commit it in Source Control.").waitFor();
      await pane.waitFor({ state: "detached" });
    });
    assert.equal(readFileSync(path, "utf8"), "mine\ntheirs\n");
    assert.match(git(work, "diff", "--cached", "--name-only"), /^a\.txt$/m);
    assert.equal(git(work, "diff", "--name-only", "--diff-filter=U"), "");
  });
});

describe("GitHub", () => {
  it("connects through the device flow and lists the account's repositories", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip("no D-Bus session bus (run under scripts/with-keyring)");
    const fake = await startFakeGitHub({});
    const routes = {
      "POST /login/device/code": [{ json: { device_code: "dev-e2e", user_code: "WDJB-MJHT", verification_uri: `${fake.url}/login/device`, expires_in: 900, interval: 1 } }],
      "POST /login/oauth/access_token": [{ json: { error: "authorization_pending" } }, { json: { access_token: "gho_e2e_token" } }],
      "GET /user": [{ json: { login: "octo" } }],
      "GET /user/repos": [{ json: [{ full_name: "octo/site", html_url: "https://github.com/octo/site", private: true, description: null }] }],
      "GET /repos/octo/site/pulls": [{ json: [{ number: 7, title: "Faster start", html_url: "https://github.com/octo/site/pull/7", user: { login: "bo" }, draft: false }] }],
      "GET /repos/octo/site/issues": [{ json: [{ number: 7, title: "Faster start", html_url: "u", pull_request: {} }, { number: 9, title: "Crash on open", html_url: "https://github.com/octo/site/issues/9", user: { login: "cy" } }] }],
      "GET /repos/octo/site/actions/runs": [{ json: { workflow_runs: [{ name: "CI", head_branch: "main", conclusion: null, status: "in_progress", html_url: "https://github.com/octo/site/actions/runs/1" }] } }],
    };
    fake.script(routes);
    try {
      const { work } = makeRepo();
      // Never contacted: only its address tells the overview which repository to show.
      git(work, "remote", "add", "origin", "https://github.com/octo/site.git");
      await withRepoFolder(
        work,
        async ({ page }) => {
          await showSourceControl(page);
          await page.getByRole("button", { name: "Connect GitHub" }).click();
          await page.locator(".zv-gh-user-code", { hasText: "WDJB-MJHT" }).waitFor();
          await page.getByText("Connected as octo").waitFor({ timeout: 20_000 });
          await page.locator(".zv-gh-row", { hasText: "octo/site" }).waitFor();
          await page.getByText("Pull Requests · octo/site").waitFor();
          await page.locator(".zv-gh-row", { hasText: "#7 Faster start" }).waitFor();
          await page.locator(".zv-gh-row", { hasText: "#9 Crash on open" }).waitFor();
          assert.equal(await page.locator(".zv-gh-row", { hasText: "CI" }).locator(".zv-gh-row-right").textContent(), "main · in progress");
          await page.setViewportSize({ width: 1600, height: 1000 });
          await page.screenshot({ path: join(SHOTS, "github-connected-1600.png") });
          await page.getByRole("button", { name: "Disconnect" }).click();
          await page.getByRole("button", { name: "Connect GitHub" }).waitFor();
        },
        { ZUVO_GITHUB_API_URL: fake.url, ZUVO_GITHUB_WEB_URL: fake.url },
      );
      const requests = fake.requests();
      const start = requests.find((r) => r.path === "/login/device/code");
      assert.deepEqual(start.form, [["client_id", "Iv1.zuvotestclient01"], ["scope", "repo workflow"]]);
      const polls = requests.filter((r) => r.path === "/login/oauth/access_token");
      assert.equal(polls.length, 2);
      assert.deepEqual(polls[0].form.map(([name]) => name), ["client_id", "device_code", "grant_type"]);
      const user = requests.find((r) => r.path === "/user");
      assert.equal(Object.fromEntries(user.headers.map(([n, v]) => [n.toLowerCase(), v])).authorization, "Bearer gho_e2e_token");
    } finally {
      fake.stop();
    }
  });
});
