// Smoke test of the real window under Xvfb: the page shows, the window moves and resizes, an
// orderly quit saves its bounds and the next start restores them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { realWindowSkip, startXvfb } from './xvfb.mjs';

const binary = process.env.ZUVO_BINARY;
const skip = realWindowSkip(['Xvfb', 'xdotool', 'import', 'convert', 'compare']);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(250);
  }
}

function x(env, command, args) {
  return execFileSync(command, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
}

function mainWindowId(env) {
  try {
    return x(env, 'xdotool', ['search', '--onlyvisible', '--name', '^ZUVOFORGE$']).split('\n')[0] || null;
  } catch {
    return null;
  }
}

function geometry(env, id) {
  const text = x(env, 'xdotool', ['getwindowgeometry', '--shell', id]);
  return Object.fromEntries(text.split('\n').map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
}

// Distinct colours of the whole screen: a blank screen (or a window not yet painted) has one or two.
function screenColours(env, file) {
  x(env, 'import', ['-window', 'root', file]);
  return Number(x(env, 'convert', [file, '-format', '%k', 'info:']));
}

function startProgram(env) {
  const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => stderr };
}

// The main window's id once it shows; a program that ended first fails the wait at once, with what it wrote.
function mainWindowOf(run, env) {
  if (run.child.exitCode !== null || run.child.signalCode !== null) {
    throw new Error(`the program ended (${run.child.exitCode ?? run.child.signalCode}) before its window showed:\n${run.stderr().slice(-4000)}`);
  }
  return mainWindowId(env);
}

// The main window's id, waited for; a wait that times out says what the program wrote meanwhile.
function mainWindowWithin(run, env, what) {
  return until(what, () => mainWindowOf(run, env), 90000).catch((error) => {
    if (!error.message.startsWith('timed out')) throw error;
    throw new Error(`${error.message}; the program wrote:\n${run.stderr().slice(-4000)}`);
  });
}

test('window shows the page and restores its bounds after an orderly quit', { skip, timeout: 300000 }, async (t) => {
  const xvfb = startXvfb();
  const dataDir = mkdtempSync(join(tmpdir(), 'zuvo-window-'));
  let run = null;
  t.after(() => {
    // A failed step leaves the program running; it must not keep the test file alive.
    if (run && run.child.exitCode === null && run.child.signalCode === null) run.child.kill('SIGKILL');
    xvfb.server.kill();
    rmSync(dataDir, { recursive: true, force: true });
  });
  const display = await until('Xvfb', xvfb.display, 10000);

  const env = {
    ...process.env,
    DISPLAY: display,
    ZUVO_DATA_DIR: dataDir,
    NO_AT_BRIDGE: '1',
    // No GPU under Xvfb.
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    // GTK and WebKit keep caches for the life of the process, which the leak checker would report.
    ASAN_OPTIONS: 'detect_leaks=0',
  };
  delete env.WAYLAND_DISPLAY;

  run = startProgram(env);
  // A loaded machine with a cold WebKit cache can take long before the first window shows.
  let id = await mainWindowWithin(run, env, 'the main window');
  // The page paints the workbench: text and controls give the screen many colours.
  const shot = join(dataDir, 'screen.png');
  const colours = await until('a painted page', () => {
    const count = screenColours(env, shot);
    return count > 16 ? count : 0;
  }, 60000);
  assert.ok(colours > 16, `the screen shows ${colours} colours`);
  if (process.env.ZUVO_KEEP_SCREENSHOT) execFileSync('cp', [shot, process.env.ZUVO_KEEP_SCREENSHOT]);

  // The status bar's corner as drawn now: once it shows again at the resized window's bottom edge,
  // the page has been laid out anew, which follows the window's handling of the configure event.
  const corner = (file) => {
    x(env, 'import', ['-window', id, file]);
    x(env, 'convert', [file, '-gravity', 'SouthWest', '-crop', '300x24+0+0', '+repage', file]);
    return file;
  };
  const differs = (a, b) => {
    // The metric goes to standard error, whatever the exit status.
    const { stderr } = spawnSync('compare', ['-metric', 'RMSE', a, b, 'null:'], { env, encoding: 'utf8' });
    return Number(/\(([0-9.e-]+)\)/.exec(stderr)?.[1] ?? 1) >= 0.02;
  };
  // The status bar may still be filling in: take its corner once two looks agree.
  const cornerBefore = join(dataDir, 'corner-before.png');
  corner(cornerBefore);
  await until('a settled status bar', () => {
    const again = corner(join(dataDir, 'corner-again.png'));
    if (!differs(cornerBefore, again)) return true;
    execFileSync('cp', [again, cornerBefore]);
    return false;
  }, 20000);

  x(env, 'xdotool', ['windowmove', '--sync', id, '100', '80']);
  x(env, 'xdotool', ['windowsize', '--sync', id, '1000', '700']);
  await until('the new geometry', () => {
    const g = geometry(env, id);
    return g.X === 100 && g.Y === 80 && g.WIDTH === 1000 && g.HEIGHT === 700;
  }, 10000);
  await until('the page laid out at the new size', () => !differs(cornerBefore, corner(join(dataDir, 'corner-after.png'))), 20000);

  run.child.kill('SIGTERM');
  const first = await run.exited;
  assert.deepEqual(first, { code: 0, signal: null }, run.stderr());

  run = startProgram(env);
  id = await mainWindowWithin(run, env, 'the main window again');
  const restored = await until('the restored geometry', () => {
    const g = geometry(env, id);
    return g.WIDTH === 1000 && g.HEIGHT === 700 ? g : null;
  }, 20000);
  assert.equal(restored.X, 100);
  assert.equal(restored.Y, 80);

  run.child.kill('SIGTERM');
  assert.deepEqual(await run.exited, { code: 0, signal: null }, run.stderr());
});
