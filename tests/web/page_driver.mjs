// What the browser tests and the benchmark share: the site served on
// 127.0.0.1, the system's Chromium headless through puppeteer-core (no
// browser is downloaded), and the canvas read back as the window tests read
// the window: cells by their pixels, text by its glyphs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';
import { hint_row, title_row } from './board_geometry.mjs';

export const CELL_W = 9;
export const CELL_H = 16;
export const PICTURE_W = 360;
export const PICTURE_H = 400;
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
export const [BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT_GREY] = PALETTE;
export const [DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA,
  YELLOW, WHITE] = PALETTE.slice(8);
export const TIMEOUT = 15000;

const here = path.dirname(fileURLToPath(import.meta.url));
export const source_dir = path.resolve(here, '..', '..');

export class Failure extends Error {}

export function check(condition, message) {
  if (!condition) throw new Failure(message);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The site on 127.0.0.1, on a port the system picks: the make serve server.
export class Server {
  static async start(folder) {
    const server = new Server();
    server.process = spawn('python3', [path.join(source_dir, 'tools', 'serve_site.py'),
      '--port', '0', '--quiet', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.url = await new Promise((resolve, reject) => {
      let text = '';
      server.process.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.split('\n')[0].trim());
      });
      server.process.on('exit', () => reject(new Failure('the site server did not start')));
    });
    return server;
  }

  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const ended = new Promise((resolve) => this.process.on('exit', resolve));
    this.process.kill('SIGTERM');
    await ended;
  }
}

// The browsers the tests drive: the system's Chromium over its DevTools
// protocol, and the system's Firefox (Debian's firefox-esr) over WebDriver
// BiDi; VT_BROWSER or --browser names one, Chromium by default.
export const BROWSERS = {
  chromium: process.env.VT_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.VT_FIREFOX || '/usr/bin/firefox-esr',
};

export function browser_name() {
  const at = process.argv.indexOf('--browser');
  const name = at >= 0 ? process.argv[at + 1] : (process.env.VT_BROWSER || 'chromium');
  check(name in BROWSERS, `no such browser: ${name} (${Object.keys(BROWSERS).join(', ')})`);
  return name;
}

// The environment of a program on the X display alone.
function x_environment(display) {
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  return env;
}

// The browser headless, with a profile of its own. Options: sound, a
// SoundDevice that Firefox plays to; display, an X display (":N") that
// Chromium opens its window on instead of running headless.
export async function launch_browser(name = browser_name(), { sound = null, display = '' } = {}) {
  const executable = BROWSERS[name];
  check(fs.existsSync(executable), `no browser at ${executable} (tools/setup test installs it)`);
  let browser;
  let profile = null;
  if (name === 'firefox') {
    // Puppeteer makes Firefox's profile and removes it when the browser closes.
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: executable, headless: true, defaultViewport: null,
      protocolTimeout: 60000,
      // Sound may start at a key, as a player's first key lets it; no
      // updates, studies or first-run pages.
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'app.update.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'dom.serviceWorkers.testing.enabled': true,
        // Straight to ALSA's default device, which the sound device makes.
        ...(sound ? { 'media.cubeb.backend': 'alsa',
          'media.cubeb.force_sample_rate': sound.rate } : {}) },
      ...(sound ? { env: { ...process.env, ...sound.env() } } : {}),
    });
  } else {
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-profile-'));
    // In a window, on X alone: its own keyboard handling is what a test
    // of full screen looks at.
    const window_args = ['--ozone-platform=x11', '--window-size=1100,850'];
    const args = [...(display ? window_args : ['--headless=new']), '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`];
    // Chromium's sandbox cannot start as root; as any other user it stays on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    try {
      browser = await puppeteer.launch({
        executablePath: executable, headless: false, args, defaultViewport: null,
        ignoreDefaultArgs: ['--headless'], protocolTimeout: 60000,
        ...(display ? { env: x_environment(display) } : {}),
      });
    } catch (error) {
      // A browser that did not start leaves no profile behind.
      fs.rmSync(profile, { recursive: true, force: true });
      throw error;
    }
  }
  browser.vt_name = name;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (profile) fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of the given size that reports its errors.
export async function open_page(browser, width = 1100, height = 850) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

// The canvas's pixels, 0xRRGGBB, as the page holds them.
export class Shot {
  constructor(rgba) {
    this.rgba = rgba;
  }

  at(x, y) {
    const i = (y * PICTURE_W + x) * 4;
    return (this.rgba[i] << 16) | (this.rgba[i + 1] << 8) | this.rgba[i + 2];
  }

  cell(row, col) {
    const out = [];
    for (let y = 0; y < CELL_H; ++y) {
      for (let x = 0; x < CELL_W; ++x) out.push(this.at((col - 1) * CELL_W + x, (row - 1) * CELL_H + y));
    }
    return out;
  }

  colors(row, col) {
    return new Set(this.cell(row, col));
  }

  // The cell's colours are exactly these.
  is(row, col, ...colors) {
    const got = this.colors(row, col);
    return got.size === colors.length && colors.every((c) => got.has(c));
  }

  mask(row, col, fg) {
    return this.cell(row, col).map((p) => (p === fg ? '#' : '.')).join('');
  }

  // Every colour of the picture, at every step-th pixel.
  all_colors(step = 3) {
    const found = new Set();
    for (let y = 0; y < PICTURE_H; y += step) {
      for (let x = 0; x < PICTURE_W; x += step) found.add(this.at(x, y));
    }
    return found;
  }

  png() {
    return png_of(PICTURE_W, PICTURE_H, (x, y) => this.at(x, y));
  }
}

// The canvas is drawn at device pixels: each texel is read at its centre,
// which lies inside the texel wherever a texel is two pixels or more.
export async function capture(page) {
  const data = await page.evaluate((texels_wide, texels_high) => {
    const canvas = document.getElementById('screen');
    const drawn = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = new Uint8Array(texels_wide * texels_high * 4);
    const across = canvas.width / texels_wide;
    const down = canvas.height / texels_high;
    for (let y = 0; y < texels_high; ++y) {
      const line = Math.floor((y + 0.5) * down) * canvas.width;
      for (let x = 0; x < texels_wide; ++x) {
        const from = (line + Math.floor((x + 0.5) * across)) * 4;
        const to = (y * texels_wide + x) * 4;
        pixels[to] = drawn[from];
        pixels[to + 1] = drawn[from + 1];
        pixels[to + 2] = drawn[from + 2];
        pixels[to + 3] = drawn[from + 3];
      }
    }
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, PICTURE_W, PICTURE_H);
  return new Shot(Buffer.from(data, 'base64'));
}

// Waits for the canvas to show what predicate looks for; the last shot is
// kept as a PNG in the temporary folder when it never does.
export async function wait_for(page, what, predicate, ms = TIMEOUT) {
  const deadline = Date.now() + ms;
  let shot = null;
  while (Date.now() < deadline) {
    const errors = page.errors || [];
    check(errors.length === 0, `the page failed: ${errors.join('; ')}`);
    shot = await capture(page);
    if (predicate(shot)) return shot;
    await sleep(10);
  }
  if (shot) fs.writeFileSync(path.join(os.tmpdir(), 'web_e2e_failure.png'), shot.png());
  throw new Failure(`timed out waiting for ${what}`);
}

// A PNG of width x height pixels of colour(x, y), for a person to look at.
export function png_of(width, height, color) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  let i = 0;
  for (let y = 0; y < height; ++y) {
    raw[i++] = 0;
    for (let x = 0; x < width; ++x) {
      const c = color(x, y);
      raw[i++] = c >> 16;
      raw[i++] = (c >> 8) & 0xff;
      raw[i++] = c & 0xff;
    }
  }
  const crc_table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crc_table[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind, body) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(body.length);
    const tail = Buffer.alloc(4);
    const typed = Buffer.concat([Buffer.from(kind), body]);
    tail.writeUInt32BE(crc(typed));
    return Buffer.concat([head, typed, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// --- screen states --------------------------------------------------------

export function is_attract(shot) {
  // " Press Something " in 1 on 15 on row 23, columns 12 to 28.
  return shot.is(23, 12, WHITE) && shot.colors(23, 14).has(BLUE);
}

export function is_title(shot) {
  // The cyan box of the title, and no prompt yet.
  return shot.is(6, 14, CYAN) && !shot.colors(23, 12).has(WHITE);
}

export function is_menu(shot) {
  return shot.is(8, 12, RED) && shot.is(16, 13, RED, WHITE) && shot.is(4, 6, BLACK, LIGHT_GREEN) &&
         shot.is(8, 17, BLACK, LIGHT_CYAN) && shot.is(19, 15, BLACK, LIGHT_GREEN);
}

// The block cursor lit on a cell: the whole cell in one colour, not black.
export function lit(shot, row, col) {
  const colors = shot.colors(row, col);
  return colors.size === 1 && !colors.has(BLACK);
}

export function is_menu_waiting(shot) {
  return is_menu(shot) && shot.is(19, 27, LIGHT_GREEN);
}

export function is_board(shot, level) {
  return shot.is(title_row(level), 8, BLUE, LIGHT_CYAN) &&
         shot.is(title_row(level), 18, BLUE, LIGHT_CYAN) &&
         shot.is(hint_row(level), 8, BLUE, LIGHT_CYAN);
}

export function is_score(shot) {
  return shot.is(5, 12, BROWN) && shot.is(21, 13, BROWN) && shot.is(1, 1, BLUE);
}

export function is_blue(shot) {
  for (let row = 1; row <= 25; ++row) {
    for (let col = 1; col <= 40; ++col) {
      if (!shot.is(row, col, BLUE)) return false;
    }
  }
  return true;
}

// Keys as the page's keyboard types them.
// With page.vt_by_touch, each key is a tap on the page's panel key of the
// same name instead, in the middle of the key.
export async function type(page, ...keys) {
  // WebDriver BiDi names the space bar by its character.
  const firefox = page.browser().vt_name === 'firefox';
  for (const key of keys) {
    if (page.vt_by_touch) await tap_key(page, key);
    else await page.keyboard.press(firefox && key === 'Space' ? ' ' : key);
  }
}

export async function tap_key(page, code) {
  const box = await page.evaluate((wanted) => {
    const key = document.querySelector(`#keys button[data-code="${wanted}"]`);
    if (!key || key.closest('[hidden]')) return null;
    const r = key.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  }, code);
  check(box !== null, `no key ${code} to tap on the page`);
  await page.touchscreen.tap(box[0], box[1]);
}

// From the start of the page to the menu waiting for a key: the attract
// screen's prompt, then a space.
export async function to_menu(page) {
  await wait_for(page, 'the attract screen', is_attract);
  await type(page, 'Space');
  return wait_for(page, 'the menu waiting', is_menu_waiting);
}
