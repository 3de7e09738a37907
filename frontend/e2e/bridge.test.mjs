// The bridge seen from a real page: headless Chromium against `zuvoforge --headless`.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const binary = process.env.ZUVO_BINARY;
let program;
let dataDir;
let bridge;
let browser;
let page;

async function waitFor(check, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The page: takes the key once, then speaks the bridge's wire format.
const PAGE = `<!doctype html><meta charset="utf-8"><title>bridge e2e</title><script>
const KEY = window.__ZUVO_INVOKE_KEY__;
delete window.__ZUVO_INVOKE_KEY__;
window.invoke = async (command, args) => {
  const response = await fetch('/ipc/' + command, {
    method: 'POST', headers: { 'X-Zuvo-Key': KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify(args ?? {}) });
  const value = await response.json();
  if (!response.ok) throw value;
  return value;
};
window.events = [];
window.channels = {};
window.socket = new Promise((resolve, reject) => {
  const ws = new WebSocket('ws://' + location.host + '/ipc/ws');
  ws.onopen = () => ws.send(JSON.stringify({ key: KEY }));
  ws.onerror = reject;
  ws.onmessage = (message) => {
    const data = JSON.parse(message.data);
    if (data.ready) resolve(ws);
    else if ('event' in data) window.events.push(data);
    else if ('channel' in data) (window.channels[data.channel] ??= []).push(data);
  };
});
</script>`;

before(async () => {
  assert.ok(binary, 'ZUVO_BINARY names the program');
  dataDir = mkdtempSync(join(tmpdir(), 'zuvo-bridge-e2e-'));
  program = spawn(binary, ['--headless'], {
    env: { ...process.env, ZUVO_DATA_DIR: dataDir, ZUVO_BRIDGE_TEST: '1' },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const file = join(dataDir, 'bridge.json');
  await waitFor(() => existsSync(file), 'bridge.json');
  bridge = JSON.parse(readFileSync(file, 'utf8'));
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // The page below is fulfilled by the test rather than fetched from 127.0.0.1, so Chromium
      // would count it as a public page reaching into loopback; served by the bridge it is local.
      '--disable-features=LocalNetworkAccessChecks'],
  });
  const context = await browser.newContext();
  // As the window does: the key goes into the main frame only, at document start.
  await context.addInitScript((key) => { if (window.top === window) window.__ZUVO_INVOKE_KEY__ = key; }, bridge.key);
  page = await context.newPage();
  await page.route(`${bridge.url}/`, (route) => route.fulfill({ contentType: 'text/html', body: PAGE }));
  await page.goto(`${bridge.url}/`);
  await page.evaluate(() => window.socket);
});

after(async () => {
  await browser?.close();
  if (program && program.exitCode === null) {
    const exited = new Promise((resolve) => program.once('exit', resolve));
    program.kill('SIGTERM');
    await exited;
    assert.equal(existsSync(join(dataDir, 'bridge.json')), false, 'bridge.json is removed on exit');
  }
  rmSync(dataDir, { recursive: true, force: true });
});

test('a command travels there and back; failures come back as values', async () => {
  assert.equal(await page.evaluate(() => window.invoke('plugin:app|version')), '0.17.2');
  assert.equal(await page.evaluate(() => window.__ZUVO_INVOKE_KEY__), undefined, 'the page took the key and deleted it');
  const failures = await page.evaluate(async () => {
    const out = [];
    for (const command of ['no_such_command', 'plugin:window|maximize']) {
      try { await window.invoke(command); out.push('ran'); } catch (error) { out.push(error); }
    }
    return out;
  });
  assert.deepEqual(failures, ['Command no_such_command not found', 'Command plugin:window|maximize not allowed by ACL']);
});

test('events reach the page that listens, and only those it listens to', async () => {
  const events = await page.evaluate(async () => {
    const ws = await window.socket;
    ws.send(JSON.stringify({ listen: 'e2e-event' }));
    await window.invoke('plugin:event|emit', { event: 'not-listened', payload: 0 });
    await window.invoke('plugin:event|emit', { event: 'e2e-event', payload: { n: 1 } });
    while (window.events.length < 1) await new Promise((resolve) => setTimeout(resolve, 10));
    return window.events.splice(0);
  });
  assert.deepEqual(events, [{ event: 'e2e-event', payload: { n: 1 } }]);
});

test('channel messages from several threads arrive indexed and in order', async () => {
  const threads = 4;
  const count = 5000;
  const summary = await page.evaluate(async ({ threads, count }) => {
    const ws = await window.socket;
    ws.send(JSON.stringify({ claim: 77 }));
    await window.invoke('plugin:zuvo-test|channel_burst', { onEvent: '__CHANNEL__:77', threads, count });
    const list = () => window.channels[77] ?? [];
    while (!list().some((m) => m.end)) await new Promise((resolve) => setTimeout(resolve, 10));
    const next = {};
    let inOrder = true;
    list().forEach((m, i) => {
      if (m.end) return;
      if (m.index !== i) inOrder = false;
      const t = m.message.thread;
      if (m.message.seq !== (next[t] ?? 0)) inOrder = false;
      next[t] = m.message.seq + 1;
    });
    const end = list().at(-1);
    return { total: list().length, inOrder, end };
  }, { threads, count });
  assert.equal(summary.inOrder, true);
  assert.equal(summary.total, threads * count + 1);
  assert.deepEqual(summary.end, { channel: 77, index: threads * count, end: true });
});

test('a frame of another origin cannot run a command, even holding the key', async () => {
  const frameUrl = 'http://foreign.localhost:9/frame';
  await page.route(frameUrl, (route) => route.fulfill({
    contentType: 'text/html',
    body: `<script>
      const attempts = [];
      const target = ${JSON.stringify(bridge.url)} + '/ipc/plugin:event%7Cemit';
      const body = JSON.stringify({ event: 'pwned', payload: 1 });
      (async () => {
        attempts.push(typeof window.__ZUVO_INVOKE_KEY__);
        try {
          await fetch(target, { method: 'POST', headers: { 'X-Zuvo-Key': ${JSON.stringify(bridge.key)},
            'Content-Type': 'application/json' }, body });
          attempts.push('answered');
        } catch { attempts.push('refused'); }
        try { await fetch(target, { method: 'POST', mode: 'no-cors', body }); attempts.push('opaque'); }
        catch { attempts.push('refused'); }
        parent.postMessage(attempts, '*');
      })();
    </script>`,
  }));
  const attempts = await page.evaluate(async (url) => {
    const ws = await window.socket;
    ws.send(JSON.stringify({ listen: 'pwned' }));
    ws.send(JSON.stringify({ listen: 'after' }));
    const reply = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data), { once: true }));
    const frame = document.createElement('iframe');
    frame.src = url;
    document.body.append(frame);
    return reply;
  }, frameUrl);
  assert.deepEqual(attempts, ['undefined', 'refused', 'opaque']);
  // The page's own emit comes through; the frame's never ran.
  const seen = await page.evaluate(async () => {
    await window.invoke('plugin:event|emit', { event: 'after', payload: null });
    while (!window.events.some((e) => e.event === 'after')) await new Promise((resolve) => setTimeout(resolve, 10));
    return window.events.splice(0).map((e) => e.event);
  });
  assert.deepEqual(seen, ['after']);
});
