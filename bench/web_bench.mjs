// Figures of the browser edition in headless Chromium, against its budgets:
// the site's size, navigation to the first frame (a first visit, and one
// served by the service worker's cache), a key to the changed canvas, the
// page's memory, and the page's CPU at rest at every waiting screen and
// during the title's animation, from the browser's own metrics; the whole
// browser's CPU and wake-ups (every process of it, from /proc) at the menu,
// the board and the score table against a floor page that blinks one cell
// as the cursor does, on a computer and on a phone's emulation; a tap to the
// changed canvas; the speaker's waking; and a key and the menu at rest at a
// 4K full screen. Writes the table into bench/RESULTS.md (its "Web edition"
// section).
//
// usage: node bench/web_bench.mjs SITE_DIR   (make web-bench)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import {
  Server, capture, is_attract, is_board, is_menu_waiting, is_score, is_title, launch_browser, lit,
  open_page, sleep, to_menu, type, wait_for, BLUE, GREEN, BROWN, LIGHT_GREEN,
} from '../tests/web/page_driver.mjs';

const bench_dir = path.dirname(fileURLToPath(import.meta.url));
const clock_ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;
const whole_seconds = 3;
const whole_rounds = 5;
const budget_over_floor = 1.3;
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const UHD = { width: 1920, height: 1080, deviceScaleFactor: 2 };

const site = process.argv[2];
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: node bench/web_bench.mjs SITE_DIR (a built site: make web)');
  process.exit(2);
}
const results_file = path.join(path.dirname(fileURLToPath(import.meta.url)), 'RESULTS.md');
const rest_seconds = 5;
const first_frame_runs = 5;
const key_samples = 12;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const fmt = (n, digits = 1) => n.toFixed(digits);

// The page's own clocks: when each canvas update and each key happened.
async function instrument(page) {
  await page.evaluateOnNewDocument(() => {
    // A canvas update is its pixels put, or an area of one colour filled.
    window.vt_bench = { paints: [], keys: [], compiled: null };
    // When the program's wasm is compiled and made, for where a first
    // visit's time goes.
    const instantiate = WebAssembly.instantiateStreaming;
    if (instantiate) {
      WebAssembly.instantiateStreaming = function (...args) {
        return instantiate.apply(this, args).then((made) => {
          if (window.vt_bench.compiled === null) window.vt_bench.compiled = performance.now();
          return made;
        });
      };
    }
    for (const name of ['putImageData', 'fillRect']) {
      const draw = CanvasRenderingContext2D.prototype[name];
      CanvasRenderingContext2D.prototype[name] = function (...args) {
        window.vt_bench.paints.push(performance.now());
        return draw.apply(this, args);
      };
    }
    window.addEventListener('keydown', (event) => window.vt_bench.keys.push(event.timeStamp),
      true);
    window.addEventListener('pointerdown', (event) => window.vt_bench.keys.push(event.timeStamp),
      true);
  });
}

// --- the whole browser, from /proc --------------------------------------

// Every process of the browser: the one puppeteer started and all below it.
function browser_processes(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch (e) {
      // gone meanwhile
    }
  }
  const found = [root];
  for (let i = 0; i < found.length; ++i) found.push(...(children.get(found[i]) || []));
  return found;
}

// Each process's CPU ticks and context switches (all its threads).
function usage(pids) {
  const out = new Map();
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      let switches = 0;
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
        for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) {
          switches += Number(m[1]);
        }
      }
      out.set(pid, { ticks: Number(fields[11]) + Number(fields[12]), switches });
    } catch (e) {
      // gone meanwhile
    }
  }
  return out;
}

// The whole browser's CPU (% of a core) and wake-ups a second over seconds.
async function whole_browser(browser, seconds = whole_seconds) {
  const root = browser.process().pid;
  const before = usage(browser_processes(root));
  const started = Date.now();
  await sleep(seconds * 1000);
  const after = usage(browser_processes(root));
  const span = (Date.now() - started) / 1000;
  let ticks = 0;
  let switches = 0;
  for (const [pid, now] of after) {
    const was = before.get(pid) || { ticks: 0, switches: 0 };
    ticks += now.ticks - was.ticks;
    switches += now.switches - was.switches;
  }
  return { cpu: (100 * ticks) / clock_ticks / span, wakeups: switches / span };
}

const whole_text = (w) => `${fmt(w.cpu, 2)} % CPU, ${fmt(w.wakeups, 0)} wake-ups/s`;

// The page's browser and the floor's, each at rest, measured over the same
// spans, round after round: whatever else the machine does falls on both
// alike. The medians of each, and of the rounds' ratios.
async function beside_floor(browser, floor_browser) {
  const page = [];
  const floor = [];
  for (let round = 0; round < whole_rounds; ++round) {
    const [at, under] = await Promise.all([whole_browser(browser), whole_browser(floor_browser)]);
    page.push(at);
    floor.push(under);
  }
  const of = (list, key) => median(list.map((w) => w[key]));
  const ratio = (key) => median(page.map((w, i) => w[key] / Math.max(floor[i][key], 1e-9)));
  return {
    page: { cpu: of(page, 'cpu'), wakeups: of(page, 'wakeups') },
    floor: { cpu: of(floor, 'cpu'), wakeups: of(floor, 'wakeups') },
    cpu: ratio('cpu'),
    wakeups: ratio('wakeups'),
  };
}

const beside_text = (b) => `${whole_text(b.page)}; floor ${whole_text(b.floor)}; ` +
  `${fmt(b.cpu, 2)} x, ${fmt(b.wakeups, 2)} x the floor`;
const beside_met = (b) => b.cpu <= budget_over_floor && b.wakeups <= budget_over_floor;

// The floor page in a browser of its own, started as the page's is, shown
// as the page is shown, and given time for the browser's own start.
async function floor_browser_for(server, emulate) {
  const browser = await tracked_browser();
  const page = await open_page(browser);
  await emulate(page);
  await page.goto(`${server.url}web_floor.html`);
  return browser;
}

// The menu, the board and the score table, each at rest, the whole browser
// beside the floor page's browser; with taps on a phone, where a tap's time
// to the canvas is measured too.
async function against_floor(server, rows, phone) {
  const where = phone ? 'on a phone (390 x 844, ratio 3, touch)' : 'on a computer (1100 x 850)';
  const emulate = async (page) => {
    if (phone) await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  };
  const floor_browser = await floor_browser_for(server, emulate);
  const browser = await tracked_browser();
  try {
    const page = await open_page(browser);
    await emulate(page);
    await instrument(page);
    await page.goto(server.url);
    page.vt_by_touch = phone;
    const screens = [
      ['the main menu', async () => to_menu(page)],
      ['guess entry', async () => {
        await type(page, 'KeyP');
        await wait_for(page, 'the board', (s) => is_board(s, 1) && lit(s, 8, 13), 45000);
      }],
      ['the score table', async () => {
        await type(page, 'Escape');
        await wait_for(page, 'the end of the game', (s) => s.is(18, 9, 0), 45000);
        await sleep(1500);
        await type(page, 'Space');
        await wait_for(page, 'the menu', is_menu_waiting, 45000);
        await type(page, 'KeyS');
        await wait_for(page, 'the score table', is_score, 45000);
      }],
    ];
    let taps = null;
    for (const [name, reach] of screens) {
      await reach();
      await sleep(2000);  // the rests have grown to their longest, the speaker sleeps
      const at = await beside_floor(browser, floor_browser);
      rows.push([`${name} at rest ${where}, whole browser`, beside_text(at),
        `<= ${budget_over_floor} x the floor`, beside_met(at)]);
      if (name === 'guess entry' && phone) {
        taps = await key_to_canvas(page, Array.from({ length: key_samples }, (_, i) =>
          `Key${'ABCDEF'[i % 6]}`));
      }
    }
    if (taps) {
      const worst = Math.max(...taps);
      rows.push(['a tap to the changed canvas (a letter tapped, touch emulation)',
        `${fmt(median(taps))} ms median, ${fmt(worst)} ms worst of ${taps.length}`,
        '< 16.7 ms', worst < 16.7]);
    }
  } finally {
    await browser.close();
    await floor_browser.close();
  }
}

// At a 4K full screen (3840 x 2160 device pixels): the menu at rest, the
// page's main thread and the whole browser, and a key to the canvas.
async function at_4k(server, rows) {
  const floor_browser = await floor_browser_for(server, (page) => page.setViewport(UHD));
  const browser = await tracked_browser();
  try {
    const page = await open_page(browser);
    await page.setViewport(UHD);
    await instrument(page);
    await page.goto(server.url);
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    await to_menu(page);
    const size = await page.evaluate(() => [document.getElementById('screen').width,
      document.getElementById('screen').height]);
    await sleep(1500);
    const main = await cpu_share(client, rest_seconds);
    rows.push([`the main menu at rest at 4K (canvas ${size.join(' x ')}), main thread`,
      `${fmt(main, 2)} % CPU`, '< 1 %', main < 1]);
    const at = await beside_floor(browser, floor_browser);
    rows.push(['the main menu at rest at 4K, whole browser', beside_text(at),
      `<= ${budget_over_floor} x the floor`, beside_met(at)]);
    await type(page, 'KeyP');
    await wait_for(page, 'the board', (s) => is_board(s, 1) && lit(s, 8, 13), 45000);
    const delays = await key_to_canvas(page, Array.from({ length: key_samples }, (_, i) =>
      `Key${'ABCDEF'[i % 6]}`));
    const worst = Math.max(...delays);
    rows.push(['a key to the changed canvas at 4K',
      `${fmt(median(delays))} ms median, ${fmt(worst)} ms worst of ${delays.length}`,
      '< 16.7 ms', worst < 16.7]);
  } finally {
    await browser.close();
    await floor_browser.close();
  }
}

function site_size() {
  let bytes = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(site)) {
    const data = fs.readFileSync(path.join(site, name));
    bytes += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { bytes, gzipped };
}

// Milliseconds from the start of the navigation to the first canvas update.
async function first_frame(page, url) {
  await page.goto(url);
  await wait_for(page, 'the first frame', () => true);
  for (;;) {
    const paints = await page.evaluate(() => window.vt_bench.paints.length);
    if (paints > 0) break;
    await sleep(5);
  }
  return page.evaluate(() => window.vt_bench.paints[0]);
}

// Where a first visit's time went: the page's arrival, the program's two
// files' arrival, its compilation, in ms from the navigation's start.
function visit_parts(page) {
  return page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const files = performance.getEntriesByType('resource')
      .filter((e) => /vexilar-tirven-[0-9a-f]+\.(js|wasm)$/.test(e.name));
    return { page: nav.responseEnd, files: Math.max(...files.map((e) => e.responseEnd)),
      compiled: window.vt_bench.compiled };
  });
}

// The main thread's busy time over a span of the page at rest, as a share
// of one core.
async function cpu_share(client, seconds) {
  const busy = async () => {
    const { metrics } = await client.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), at: get('Timestamp') };
  };
  const start = await busy();
  await sleep(seconds * 1000);
  const end = await busy();
  return (100 * (end.task - start.task)) / (end.at - start.at);
}

// Milliseconds from each key to the canvas update that follows it.
async function key_to_canvas(page, keys) {
  const delays = [];
  for (const key of keys) {
    const before = await page.evaluate(() => window.vt_bench.keys.length);
    await type(page, key);
    await sleep(350);
    const delay = await page.evaluate((index) => {
      const at = window.vt_bench.keys[index];
      const paint = window.vt_bench.paints.find((p) => p >= at);
      return paint === undefined ? null : paint - at;
    }, before);
    if (delay !== null) delays.push(delay);
  }
  return delays;
}

// What the bench has running: a browser's profile lives in /tmp until the
// browser is closed, so a bench stopped by a signal closes them first.
const running = new Set();
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, async () => {
    await Promise.allSettled([...running].map((stop) => stop()));
    process.exit(128 + os.constants.signals[signal]);
  });
}

// A browser whose profile goes with it however the bench ends.
async function tracked_browser() {
  const browser = await launch_browser();
  const stop = () => browser.close();
  running.add(stop);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    running.delete(stop);
    await close();
  };
  return browser;
}

async function main() {
  // The site with the floor page beside it, in a folder of the bench's own.
  const served = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-bench-'));
  const remove_served = () => fs.rmSync(served, { recursive: true, force: true });
  running.add(remove_served);
  fs.cpSync(site, served, { recursive: true });
  fs.copyFileSync(path.join(bench_dir, 'web_floor.html'), path.join(served, 'web_floor.html'));
  const server = await Server.start(served);
  const stop_server = () => server.stop();
  running.add(stop_server);
  let browser;
  try {
    browser = await tracked_browser();
  } catch (error) {
    await server.stop();
    remove_served();
    throw error;
  }
  const rows = [];
  try {
    const size = site_size();
    rows.push(['the whole site', `${fmt(size.bytes / 1024)} KB, ${fmt(size.gzipped / 1024)} KB gzipped`,
      '< 250 KB, < 100 KB gzipped', size.bytes < 250 * 1024 && size.gzipped < 100 * 1024]);

    // Navigation to the first frame: a fresh profile each time without the
    // cache, then the same page again once its worker keeps the site.
    // A player's browser is running already: its own start-up work is let
    // settle first.
    await sleep(3000);
    const cold = [];
    const parts = [];
    for (let i = 0; i < first_frame_runs; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1100, height: 850 });
      await instrument(page);
      cold.push(await first_frame(page, server.url));
      parts.push(await visit_parts(page));
      await context.close();
    }
    const page = await open_page(browser);
    await instrument(page);
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const warm = [];
    for (let i = 0; i < first_frame_runs; ++i) {
      warm.push(await first_frame(page, server.url));
      if (i === 0) {
        const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
        if (!controlled) throw new Error('the service worker does not serve the page');
      }
    }
    rows.push(['navigation to the first frame, first visit', `${fmt(median(cold))} ms (median of ${first_frame_runs})`,
      '< 150 ms', median(cold) < 150]);
    const part = (key) => fmt(median(parts.map((p) => p[key])));
    rows.push(["a first visit's parts (medians)", `page ${part('page')} ms, program's files ` +
      `${part('files')} ms, program compiled ${part('compiled')} ms, first frame ${fmt(median(cold))} ms`,
      '(where the time goes)', true]);
    rows.push(['navigation to the first frame, from the cache', `${fmt(median(warm))} ms (median of ${first_frame_runs})`,
      '< 150 ms', median(warm) < 150]);

    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    // The pause itself: from the title's last line, drawn after its box, for
    // 1.5 of its 2 s, so that neither the drawing nor the attract screen
    // after it falls inside.
    await wait_for(page, 'the title drawn whole',
      (s) => is_title(s) && s.colors(16, 11).has(LIGHT_GREEN));
    // What the bench's five visits before left behind is collected first:
    // a player's browser does not hold five pages' garbage.
    await client.send('HeapProfiler.collectGarbage');
    const title = await cpu_share(client, 1.5);
    rows.push(['the title held (its pause)', `${fmt(title, 2)} % CPU`, '< 1 %', title < 1]);
    await wait_for(page, 'the attract screen', is_attract);
    const attract = await cpu_share(client, rest_seconds);
    rows.push(["the title's animation", `${fmt(attract, 2)} % CPU`, '< 10 %', attract < 10]);

    const resting = async (name, ready) => {
      await wait_for(page, name, ready);
      await sleep(1500);  // the rests have grown to their longest
      const share = await cpu_share(client, rest_seconds);
      rows.push([`${name} at rest`, `${fmt(share, 2)} % CPU`, '< 1 %', share < 1]);
    };
    await type(page, 'Space');
    await resting('the main menu', is_menu_waiting);
    await type(page, 'KeyA');
    await resting('the skill screen', (s) => s.is(1, 3, BLUE) && !is_menu_waiting(s));
    await type(page, 'Enter');
    await wait_for(page, 'the menu', is_menu_waiting);
    await type(page, 'KeyS');
    await resting('the score table', is_score);
    await type(page, 'Space');
    await wait_for(page, 'the menu', is_menu_waiting);
    await type(page, 'KeyI');
    await resting('the instructions', (s) => s.is(1, 3, GREEN) && s.is(22, 6, GREEN, 0));
    await type(page, 'Escape');
    await wait_for(page, 'the menu', is_menu_waiting);
    await type(page, 'KeyP');
    await resting('guess entry', (s) => is_board(s, 1) && lit(s, 8, 13));

    // Six letters over the three slots: each key changes its slot's letter.
    const delays = await key_to_canvas(page, Array.from({ length: key_samples }, (_, i) =>
      `Key${'ABCDEF'[i % 6]}`));
    const worst = Math.max(...delays);
    rows.push(['a key to the changed canvas (a letter typed)',
      `${fmt(median(delays))} ms median, ${fmt(worst)} ms worst of ${delays.length}`,
      '< 16.7 ms', worst < 16.7]);
    // The speaker slept between the letters' clicks: each woke it in time
    // for its whole click (a click is 55 ms; it starts once the speaker runs).
    await sleep(2500);
    await key_to_canvas(page, ['KeyA', 'KeyB']);
    const speaker = await page.evaluate(() => Module.vt.speaker_state());
    const wakes = speaker.resumes;
    rows.push(["the speaker's waking for a click after it slept",
      wakes.length ? `${fmt(median(wakes))} ms median, ${fmt(Math.max(...wakes))} ms worst of ${wakes.length}`
        : 'never woken', 'the click whole, started once awake', wakes.length > 0]);

    await type(page, 'Escape');
    await resting('the end-of-game wait', (s) => s.is(18, 9, 0));
    await type(page, 'Space');
    await wait_for(page, 'the menu', is_menu_waiting);
    await type(page, 'KeyQ');
    await wait_for(page, 'the final score', (s) => s.is(3, 13, BROWN) && s.is(22, 13, BROWN));
    await type(page, 'Space');
    await resting('the ended page', (s) => s.is(1, 1, BLUE) && s.is(12, 20, BLUE));

    const heap = await page.evaluate(() => ({ wasm: HEAPU8.buffer.byteLength }));
    const { metrics } = await client.send('Performance.getMetrics');
    const js = metrics.find((m) => m.name === 'JSHeapTotalSize').value;
    const memory = (js + heap.wasm) / (1024 * 1024);
    rows.push(["the page's memory (JS heap and wasm memory)",
      `${fmt(memory)} MB (JS ${fmt(js / 1048576)} MB, wasm ${fmt(heap.wasm / 1048576)} MB)`,
      '< 16 MB', memory < 16]);
    await capture(page);
    await browser.close();
    await against_floor(server, rows, false);
    await against_floor(server, rows, true);
    await at_4k(server, rows);
  } finally {
    if (browser.connected) await browser.close();
    await server.stop();
    running.delete(stop_server);
    remove_served();
    running.delete(remove_served);
  }
  return rows;
}

function table(rows) {
  const cells = [['scenario', 'figure', 'goal', ''],
    ...rows.map(([what, figure, goal, met]) => [what, figure, goal, met ? 'met' : 'MISSED'])];
  const widths = cells[0].map((_, i) => Math.max(...cells.map((row) => row[i].length)));
  const line = (row) => `| ${row.map((c, i) => c.padEnd(widths[i])).join(' | ')} |`;
  return [line(cells[0]), `|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`,
    ...cells.slice(1).map(line)].join('\n');
}

// The machine is shared: its load says how far the figures may be trusted.
const load_before = os.loadavg()[0];
const rows = await main();
const load_after = os.loadavg()[0];
const today = new Date().toISOString().slice(0, 10);
const chromium = (await (async () => {
  const browser = await tracked_browser();
  try {
    return await browser.version();
  } finally {
    await browser.close();
  }
})());
const section = `## Web edition

Command: \`make web-bench\` (bench/web_bench.mjs), ${chromium} headless, ${os.cpus().length} cores
(load average ${fmt(load_before)} at the start, ${fmt(load_after)} at the end), on ${today}

${table(rows)}

The first frame is timed by the page's own clock from the start of the
navigation to the first canvas update (pixels put, or an area of one colour
filled: the screen the game clears first); a first visit runs in a fresh profile,
the cached one after the service worker keeps the site. A first visit's parts
are, from the same start, the page's arrival, the later arrival of the
program's two files (script and wasm), the wasm compiled and made (the
promise of WebAssembly.instantiateStreaming) and the first frame. CPU is the main
thread's busy time (Performance.getMetrics, TaskDuration) over ${rest_seconds} s at
each screen, once its rest has grown to its longest; a key's time runs from
the keydown event's time stamp (a tap's from its pointerdown) to the canvas
update that shows its letter. "Whole browser" is every process of the
browser (/proc: user and system time, voluntary and involuntary context
switches of every thread), against bench/web_floor.html, a page that blinks
one cell of a canvas of the same size as the cursor does, in a second browser
started and shown as the page's: both are measured over the same spans of
${whole_seconds} s, ${whole_rounds} rounds, and the figures are the medians (of each, and of
the rounds' ratios), so that the machine's other work falls on both alike;
the speaker's waking is AudioContext.resume() to its promise, after which
the click starts whole. 4K is 1920 x 1080 CSS px at ratio 2.
`;
console.log(section);
let results = fs.readFileSync(results_file, 'utf8');
const start = results.indexOf('## Web edition');
if (start >= 0) {
  const next = results.indexOf('\n## ', start + 1);
  results = results.slice(0, start) + section + (next >= 0 ? results.slice(next) : '');
} else {
  results = `${results.trimEnd()}\n\n${section}`;
}
fs.writeFileSync(results_file, results);
