// An X desktop of the test's own for a browser in a window: Xvfb on a
// display number no other test holds, openbox managing its windows, and
// keys typed through the X server as a keyboard types them (xdotool), so
// that the browser's own keyboard handling sees them.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Failure, check, sleep } from './page_driver.mjs';

// The display numbers a test may take: VT_X_DISPLAYS ("40-59") where
// several people share a machine, else :100 to :199, as the window tests.
function display_numbers() {
  const named = /^(\d+)-(\d+)$/.exec(process.env.VT_X_DISPLAYS || '');
  const [first, last] = named ? [Number(named[1]), Number(named[2])] : [100, 199];
  const numbers = [];
  for (let n = first; n <= last; ++n) numbers.push(n);
  // In a random order, so that tests started together seldom try the same.
  for (let i = numbers.length - 1; i > 0; --i) {
    const j = Math.floor(Math.random() * (i + 1));
    [numbers[i], numbers[j]] = [numbers[j], numbers[i]];
  }
  return numbers;
}

// An exclusive hold on a display number among the tests (the same lock
// file and flock as the window tests take), as an open file, or null when
// another test holds it. Opened without following a symbolic link, and
// private: the temporary folder is everybody's.
function claim(number) {
  const file = path.join(os.tmpdir(), `.vt-e2e-X${number}-${process.getuid()}.lock`);
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDWR | fs.constants.O_CREAT | fs.constants.O_NOFOLLOW,
      0o600);
  } catch (error) {
    return null;
  }
  // The lock lives on the open file, which this process keeps.
  const locked = spawnSync('flock', ['--nonblock', '3'], { stdio: ['ignore', 'ignore', 'ignore', fd] });
  if (locked.status === 0) return fd;
  fs.closeSync(fd);
  return null;
}

function run(env, command, ...args) {
  return spawnSync(command, args, { env, encoding: 'utf8', timeout: 10000 });
}

async function until(what, ready, ms = 20000) {
  const deadline = Date.now() + ms;
  while (!ready()) {
    check(Date.now() < deadline, `timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Xvfb on number once a client can connect, or null.
async function start_xvfb(number) {
  const server = spawn('Xvfb', [`:${number}`, '-displayfd', '3', '-screen', '0', '1280x1024x24',
    '-nolisten', 'tcp', '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const started = await new Promise((resolve) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(true);
    });
    server.on('exit', () => resolve(false));
  });
  if (!started) return null;
  const env = { ...process.env, DISPLAY: `:${number}` };
  delete env.WAYLAND_DISPLAY;
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && server.exitCode === null) {
    if (run(env, 'xwininfo', '-root').status === 0) return { server, env };
    await sleep(50);
  }
  server.kill('SIGTERM');
  return null;
}

// The programs a desktop needs; without one the test is skipped.
const PROGRAMS = ['Xvfb', 'openbox', 'xdotool', 'xprop', 'xwininfo', 'flock'];
export class MissingProgram extends Error {}

export class XDesktop {
  static async start() {
    for (const program of PROGRAMS) {
      if (spawnSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' }).status !== 0) {
        throw new MissingProgram(`${program} is missing (tools/setup test installs it)`);
      }
    }
    const desktop = new XDesktop();
    // While every number is taken by other tests, one is waited for, as
    // long as the window tests wait.
    const deadline = Date.now() + 120000;
    while (!desktop.server) {
      for (const number of display_numbers()) {
        const held = claim(number);
        if (held === null) continue;
        const started = await start_xvfb(number);
        if (started) {
          Object.assign(desktop, started, { held, name: `:${number}` });
          break;
        }
        fs.closeSync(held);
      }
      if (desktop.server) break;
      if (Date.now() >= deadline) throw new Failure('Xvfb did not start: every display number was taken');
      await sleep(500);
    }
    // A home of its own: openbox reads the system's configuration only.
    desktop.home = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-desktop-'));
    desktop.env = { ...desktop.env, HOME: desktop.home, XDG_CONFIG_HOME: desktop.home };
    desktop.wm = spawn('openbox', ['--sm-disable'], { env: desktop.env, stdio: 'ignore' });
    try {
      await until('openbox to manage the display', () =>
        /window id/.test(run(desktop.env, 'xprop', '-root', '_NET_SUPPORTING_WM_CHECK').stdout || ''));
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  // Keys as the X server's keyboard types them, in xdotool's names.
  key(...names) {
    const typed = run(this.env, 'xdotool', 'key', ...names);
    check(typed.status === 0, `xdotool key ${names.join(' ')}: ${typed.stderr}`);
  }

  // A key held down for ms milliseconds.
  async hold(name, ms) {
    check(run(this.env, 'xdotool', 'keydown', name).status === 0, `xdotool keydown ${name}`);
    await sleep(ms);
    check(run(this.env, 'xdotool', 'keyup', name).status === 0, `xdotool keyup ${name}`);
  }

  async stop() {
    for (const child of [this.wm, this.server]) {
      if (!child || child.exitCode !== null || child.signalCode !== null) continue;
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    }
    fs.closeSync(this.held);
    if (this.home) fs.rmSync(this.home, { recursive: true, force: true });
  }
}
