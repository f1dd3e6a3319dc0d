// End-to-end tests of the browser edition in headless Chromium: the site
// served on 127.0.0.1, keys typed through the page's keyboard, the canvas
// read back with getImageData. Every wait is for a state of the canvas or
// of the page. Text is read as a player reads it: a cell's glyph is compared
// with the glyphs of texts the screens show elsewhere, and games are won by
// the clues read that way.
//
// usage: node browser_e2e.mjs --site DIR --single FILE --pixels TOOL [--shots DIR] GROUP
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';
import { pathToFileURL } from 'node:url';

import {
  BLACK, BLUE, BROWN, CYAN, Failure, GREEN, YELLOW, LIGHT_BLUE, LIGHT_CYAN, LIGHT_GREEN, LIGHT_GREY, LIGHT_RED,
  PALETTE, PICTURE_H, PICTURE_W, RED, Server, TIMEOUT, WHITE, capture, check, is_attract,
  is_blue, is_board, is_menu, is_menu_waiting, is_score, is_title, launch_browser, lit, open_page,
  png_of, sleep, source_dir, to_menu, type, wait_for, browser_name,
} from './page_driver.mjs';
import {
  LABEL_COLUMN, board_column, clue_column, code_length, guess_label_column, guess_row,
  guesses_allowed, header_row, hint_row, letter_count, level_color, range_label_row,
  results_label_column, skill_label_row, slot_column, title_row,
} from './board_geometry.mjs';
import { SoundDevice } from './sound_device.mjs';
import { MissingProgram, XDesktop } from './x_desktop.mjs';

function parse_arguments(argv) {
  const options = { shots: '' };
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i].startsWith('--') ? argv[i].slice(2) : '';
    if (name) options[name] = argv[++i];
    else rest.push(argv[i]);
  }
  options.group = rest[0];
  return options;
}

const options = parse_arguments(process.argv.slice(2));

function save_shot(shot, name) {
  if (options.shots) fs.writeFileSync(path.join(options.shots, name), shot.png());
}

// --- reading text by its glyphs ------------------------------------------

class Glyphs {
  constructor() {
    this.masks = new Map();
  }

  learn(shot, row, col, text, fg) {
    [...text].forEach((ch, i) => {
      if (ch === ' ') return;
      const mask = shot.mask(row, col + i, fg);
      check(mask.includes('#'), `no glyph for ${ch} at (${row}, ${col + i})`);
      if (!this.masks.has(ch)) this.masks.set(ch, mask);
      check(this.masks.get(ch) === mask, `${ch} at (${row}, ${col + i}) is not drawn as elsewhere`);
      for (const [other, known] of this.masks) {
        check(other === ch || known !== mask, `${ch} and ${other} are drawn alike`);
      }
    });
  }

  // The character in a cell drawn in fg: "?" for a glyph not learnt, " "
  // for a cell with no pixel of fg.
  read(shot, row, col, fg) {
    const mask = shot.mask(row, col, fg);
    if (!mask.includes('#')) return ' ';
    for (const [ch, known] of this.masks) if (known === mask) return ch;
    return '?';
  }
}

function learn_menu(glyphs, shot) {
  for (const [row, text] of [[8, 'PLAY'], [10, 'ADJUST SKILL LEVEL'], [12, 'SEE YOUR SCORE'],
    [14, 'INSTRUCTIONS'], [16, 'QUIT']]) {
    glyphs.learn(shot, row, 17, text, LIGHT_CYAN);
  }
  glyphs.learn(shot, 19, 15, 'SELECT ONE:', LIGHT_GREEN);
}


function learn_board(glyphs, shot, level) {
  glyphs.learn(shot, title_row(level), 8, 'V-E-X-I-L-A-R  T-I-R-V-E-N', LIGHT_CYAN);
  glyphs.learn(shot, header_row(level), guess_label_column(level), 'GUESS', BLACK);
  glyphs.learn(shot, header_row(level), results_label_column(level), 'RESULTS', BLACK);
  glyphs.learn(shot, hint_row(level), 8, 'Press <ESC> if you give up', LIGHT_CYAN);
  for (let number = 1; number <= guesses_allowed(level); ++number) {
    const text = String(number).padStart(2);
    glyphs.learn(shot, guess_row(level, number), board_column(level) + 1, text, BLACK);
    glyphs.learn(shot, guess_row(level, number), 21, text, BLACK);
  }
}

// --- playing by the clues ------------------------------------------------

function clues(code, guess) {
  let exact = 0;
  for (let i = 0; i < code.length; ++i) if (code[i] === guess[i]) ++exact;
  const common = [...guess].filter((g) => code.includes(g)).length;
  return [exact, common - exact];
}

// Every code of distinct letters that gives each (guess, C, R) of history
// its clues, in alphabetical order, up to limit of them.
function consistent_codes(letters, length, history, limit) {
  const found = [];
  const prefix = [];
  const exact = history.map(() => 0);
  const common = history.map(() => 0);
  const search = (k) => {
    if (found.length >= limit) return;
    if (k === length) {
      found.push(prefix.join(''));
      return;
    }
    const left = length - k - 1;
    for (const letter of letters) {
      if (prefix.includes(letter)) continue;
      const step = history.map(([g]) => [g[k] === letter ? 1 : 0, g.includes(letter) ? 1 : 0]);
      const dead = history.some(([, c, r], i) => exact[i] + step[i][0] > c ||
        common[i] + step[i][1] > c + r || exact[i] + step[i][0] + left < c ||
        common[i] + step[i][1] + left < c + r);
      if (dead) continue;
      step.forEach(([e, m], i) => { exact[i] += e; common[i] += m; });
      prefix.push(letter);
      search(k + 1);
      prefix.pop();
      step.forEach(([e, m], i) => { exact[i] -= e; common[i] -= m; });
    }
  };
  search(0);
  return found;
}

// A code that agrees with every clue so far: the first while there are
// many, else the one whose clues split the rest most evenly.
function next_guess(letters, length, history, few = 300) {
  const found = consistent_codes(letters, length, history, few + 1);
  check(found.length > 0, `no code agrees with the clues ${JSON.stringify(history)}`);
  if (found.length > few) return found[0];
  let best = found[0];
  let best_size = Infinity;
  for (const guess of found) {
    const sizes = new Map();
    for (const code of found) {
      const key = clues(code, guess).join(',');
      sizes.set(key, (sizes.get(key) || 0) + 1);
    }
    const size = Math.max(...sizes.values());
    if (size < best_size) {
      best = guess;
      best_size = size;
    }
  }
  return best;
}

function end_shown(shot, level) {
  return shot.is(skill_label_row(level), LABEL_COLUMN, BLACK) &&
         shot.is(range_label_row(level), LABEL_COLUMN, BLACK) &&
         shot.is(skill_label_row(level), LABEL_COLUMN + 1, BLACK, LIGHT_GREY);
}

// The cursor lit on a slot of the guess row, and on no other: while the
// board is being drawn, its plain grey cells look like a lit cursor.
function cursor_on_slot(shot, level, row, slot) {
  if (!is_board(shot, level)) return false;
  for (let other = 0; other < code_length(level); ++other) {
    if (lit(shot, row, slot_column(level, other)) !== (other === slot)) return false;
  }
  return true;
}

// Types a guess letter by letter, each the moment the cursor stands lit on
// its slot (guess entry has then emptied the keyboard), and checks its echo.
async function type_guess(page, glyphs, level, number, guess) {
  const row = guess_row(level, number);
  const color = PALETTE[level_color(level)];
  for (let slot = 0; slot < guess.length; ++slot) {
    const col = slot_column(level, slot);
    await wait_for(page, `the cursor on slot ${slot} of guess ${number}`,
      (s) => cursor_on_slot(s, level, row, slot), 3 * TIMEOUT);
    await type(page, `Key${guess[slot]}`);
    const shot = await wait_for(page, `${guess[slot]} in slot ${slot} of guess ${number}`,
      (s) => s.is(row, col, BLACK, color) &&
             cursor_on_slot(s, level, row, (slot + 1) % code_length(level)), 3 * TIMEOUT);
    if (glyphs.masks.has(guess[slot])) {
      const read = glyphs.read(shot, row, col, color);
      check(read === guess[slot], `slot ${slot} of guess ${number} shows ${read}, not ${guess[slot]}`);
    }
  }
}

function read_clues(glyphs, shot, level, number) {
  const row = guess_row(level, number);
  let text = '';
  for (let col = clue_column(0); col < clue_column(code_length(level)); ++col) {
    if (shot.is(row, col, BLACK)) {
      text += ' ';
      continue;
    }
    let ch = '?';
    for (const [letter, color] of [['C', LIGHT_GREEN], ['R', LIGHT_RED]]) {
      if (shot.is(row, col, BLACK, color)) {
        ch = glyphs.read(shot, row, col, color);
        check(ch === letter, `guess ${number}, column ${col}: ${ch} in the colour of ${letter}`);
      }
    }
    check(ch !== '?', `guess ${number}, column ${col}: not a clue`);
    text += ch;
  }
  const exact = [...text].filter((c) => c === 'C').length;
  const elsewhere = [...text].filter((c) => c === 'R').length;
  check(text === ('C '.repeat(exact) + 'R '.repeat(elsewhere)).padEnd(2 * code_length(level)),
    `guess ${number}: the clues read "${text}"`);
  return [exact, elsewhere];
}

async function play_to_win(page, glyphs, level) {
  const letters = 'ABCDEFGHIJKLMNOP'.slice(0, letter_count(level));
  const length = code_length(level);
  const allowed = guesses_allowed(level);
  const history = [];
  for (let number = 1; number <= allowed; ++number) {
    const guess = next_guess(letters, length, history);
    await type_guess(page, glyphs, level, number, guess);
    await type(page, 'Enter');
    const row = guess_row(level, number);
    const shot = await wait_for(page, `the clues of guess ${number}`, (s) => {
      for (let col = clue_column(0); col < clue_column(length); ++col) {
        if (s.colors(row, col).has(LIGHT_GREY)) return false;
      }
      return end_shown(s, level) || (number < allowed && cursor_on_slot(s, level, row + 1, 0));
    }, 3 * TIMEOUT);
    const [exact, elsewhere] = read_clues(glyphs, shot, level, number);
    history.push([guess, exact, elsewhere]);
    if (end_shown(shot, level)) {
      check(exact === length, `the game ended at guess ${number} with ${JSON.stringify(history)}`);
      save_shot(shot, `web_won_level${level}.png`);
      return number;
    }
    check(exact < length, `guess ${number} was right and the game goes on`);
  }
  throw new Failure(`the game was not won: ${JSON.stringify(history)}`);
}

// Keys typed during the won game's sounds are dropped: a space goes again
// while the menu does not come, then the menu settles.
async function back_to_menu(page) {
  const deadline = Date.now() + 3 * TIMEOUT;
  let sent = 0;
  for (;;) {
    check(Date.now() < deadline, 'the menu did not come back');
    if (is_menu(await capture(page))) break;
    if (Date.now() - sent > 400) {
      await type(page, 'Space');
      sent = Date.now();
    }
  }
  await wait_for(page, 'the menu settled', (s) => Date.now() > sent + 600 && is_menu(s) &&
    lit(s, 19, 27), 3 * TIMEOUT);
}

// Types a key while ready() holds until done() does; a key that a beep
// swallowed goes again.
async function press_until(page, key, what, done, ready) {
  const deadline = Date.now() + 3 * TIMEOUT;
  for (;;) {
    const shot = await wait_for(page, `the screen before ${what}`, (s) => done(s) || ready(s),
      3 * TIMEOUT);
    if (done(shot)) return shot;
    await type(page, key);
    try {
      return await wait_for(page, what, done, 2000);
    } catch (error) {
      check(Date.now() < deadline, `timed out waiting for ${what}`);
    }
  }
}

function score_counts(glyphs, shot) {
  const counts = {};
  for (let level = 1; level <= 4; ++level) {
    const row = 11 + 2 * (level - 1);
    check(glyphs.read(shot, row, 10, LIGHT_CYAN) === String(level), `level ${level}'s row`);
    const fields = [];
    for (const [first, last] of [[12, 20], [21, 29]]) {
      let text = '';
      for (let col = first; col <= last; ++col) text += glyphs.read(shot, row, col, LIGHT_CYAN);
      fields.push(text.trim());
    }
    counts[level] = fields.join('/');
  }
  return counts;
}

async function to_level(page, level) {
  const pointer = (s, q) => s.is(5 * q, 8, BLACK, LIGHT_GREEN);
  await press_until(page, 'KeyA', 'the skill screen',
    (s) => [1, 2, 3, 4].some((q) => pointer(s, q)) && s.is(1, 3, BLUE), is_menu_waiting);
  await press_until(page, `Digit${level}`, `the pointer at level ${level}`,
    (s) => pointer(s, level) && [1, 2, 3, 4].every((q) => q === level || !pointer(s, q)),
    (s) => s.is(1, 3, BLUE));
  await type(page, 'Enter');
  await wait_for(page, 'the menu waiting', is_menu_waiting);
  await type(page, 'KeyP');
  return wait_for(page, `the level ${level} board`, (s) => is_board(s, level), 3 * TIMEOUT);
}

// --- the pictures of the window renderer -----------------------------------

// A binary PPM of the window renderer, as 0xRRGGBB pixels.
function read_ppm(file) {
  const data = fs.readFileSync(file);
  const header = data.subarray(0, 15).toString('latin1');
  check(header === `P6\n${PICTURE_W} ${PICTURE_H}\n255\n`, `${file} is not a 360 x 400 PPM`);
  const pixels = new Uint32Array(PICTURE_W * PICTURE_H);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = (data[15 + 3 * i] << 16) | (data[16 + 3 * i] << 8) | data[17 + 3 * i];
  }
  return pixels;
}

function differing_pixels(shot, pixels) {
  let count = 0;
  for (let y = 0; y < PICTURE_H; ++y) {
    for (let x = 0; x < PICTURE_W; ++x) if (shot.at(x, y) !== pixels[y * PICTURE_W + x]) ++count;
  }
  return count;
}

// The window renderer's pictures of a screen the keys lead to, cursor lit
// and dark.
function window_pictures(keys) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-pixels-'));
  const prefix = path.join(folder, 'screen');
  execFileSync(options.pixels, [prefix, keys]);
  const pictures = [read_ppm(`${prefix}.lit.ppm`), read_ppm(`${prefix}.dark.ppm`)];
  fs.rmSync(folder, { recursive: true, force: true });
  return pictures;
}

// --- the groups ----------------------------------------------------------

const groups = {};

// The menu's cells in their exact colours, and nothing but the 16 colours.
groups.Menu = async ({ page }) => {
  const shot = await to_menu(page);
  for (const [rows, col, colors] of [
    [[4, 6, 18, 20], 6, [BLACK, LIGHT_GREEN]],
    [[4, 6, 18, 20], 35, [BLACK, LIGHT_GREEN]],
    [[7, 9, 11, 13, 15], 12, [BLACK, RED]],
    [[8, 10, 12, 14, 16], 12, [RED]],
    [[8, 10, 12, 14, 16], 13, [RED, WHITE]],
    [[8, 10, 12, 14, 16], 17, [BLACK, LIGHT_CYAN]],
    [[1, 2, 3, 21, 22, 23, 24, 25], 20, [BLACK]]]) {
    for (const row of rows) {
      check(shot.is(row, col, ...colors), `menu cell (${row}, ${col}): ` +
        `${[...shot.colors(row, col)].map((c) => c.toString(16))}`);
    }
  }
  for (let col = 15; col <= 25; ++col) {
    if (col !== 21) check(shot.is(19, col, BLACK, LIGHT_GREEN), `row 19, column ${col}`);
  }
  const stray = [...shot.all_colors(1)].filter((c) => !PALETTE.includes(c));
  check(stray.length === 0, `colours outside the palette: ${stray.map((c) => c.toString(16))}`);
  // The cursor blinks at row 19, column 27: lit in 10, then dark, then lit.
  await wait_for(page, 'the cursor dark', (s) => s.is(19, 27, BLACK));
  await wait_for(page, 'the cursor lit again', (s) => s.is(19, 27, LIGHT_GREEN));
  // The page: its title, and the picture at 4:3 (or a whole multiple near
  // it), as large as fits, drawn at device pixels.
  check(await page.title() === 'VEXILAR TIRVEN', `the page's title is ${await page.title()}`);
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const shown = canvas.getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    return { canvas: [shown.width, shown.height], stage: [stage.width, stage.height],
      pixels: [canvas.width, canvas.height], ratio: window.devicePixelRatio };
  });
  const [cw, ch] = box.canvas;
  check(Math.abs(cw * 3 - ch * 4) <= 0.0125 * 4 * ch + 4, `the picture is ${cw} x ${ch}, not 4:3`);
  check(Math.abs(cw - box.stage[0]) <= 25 || Math.abs(ch - box.stage[1]) <= 25,
    `the picture ${cw} x ${ch} does not fill the page's ${box.stage}`);
  check(box.pixels[0] === Math.round(cw * box.ratio) && box.pixels[1] === Math.round(ch * box.ratio),
    `the canvas has ${box.pixels} pixels for ${cw} x ${ch} at ${box.ratio}`);
  save_shot(shot, 'web_menu.png');
};

// Won at level 1 and at level 4 by the clues read off the canvas, and the
// score says so.
groups.Win = async ({ page }) => {
  const glyphs = new Glyphs();
  learn_menu(glyphs, await to_menu(page));
  await type(page, 'KeyP');
  let board = await wait_for(page, 'the level 1 board', (s) => is_board(s, 1), 3 * TIMEOUT);
  learn_board(glyphs, board, 1);
  const played = { 1: await play_to_win(page, glyphs, 1) };
  await back_to_menu(page);
  board = await to_level(page, 4);
  learn_board(glyphs, board, 4);
  played[4] = await play_to_win(page, glyphs, 4);
  await back_to_menu(page);
  const score = await press_until(page, 'KeyS', 'the current score', is_score,
    (s) => is_menu(s) && lit(s, 19, 27));
  const counts = score_counts(glyphs, score);
  check(JSON.stringify(counts) === JSON.stringify({ 1: '1/1', 2: '0/0', 3: '0/0', 4: '1/1' }),
    `the score shows ${JSON.stringify(counts)}`);
  save_shot(score, 'web_score.png');
  console.log(`won level 1 in ${played[1]} guesses, level 4 in ${played[4]}`);
};

// The instructions' first page, complete: the key help at the bottom and
// the page's text.
function is_instructions(s) {
  return s.is(1, 3, GREEN) && s.is(22, 6, GREEN, BLACK) && [5, 7, 19].every((row) =>
    s.colors(row, 2).has(YELLOW) || s.colors(row, 3).has(YELLOW) || s.colors(row, 4).has(YELLOW));
}

// A key typed the moment a screen shows that it waits for it always lands:
// the keyboard is emptied before the screen is shown, never after.
groups.Moment = async ({ page }) => {
  await to_menu(page);
  for (let round = 0; round < 5; ++round) {
    await type(page, 'KeyI');
    await wait_for(page, `the instructions, round ${round}`, is_instructions);
    await type(page, 'Escape');
    await wait_for(page, `the menu again, round ${round}`, is_menu_waiting);
  }
  // In a game: the first letter the moment the cursor stands on its slot.
  await type(page, 'KeyP');
  const [row, col] = [guess_row(1, 1), slot_column(1, 0)];
  await wait_for(page, 'the cursor on the first slot', (s) => cursor_on_slot(s, 1, row, 0));
  await type(page, 'KeyA');
  await wait_for(page, 'the A in its slot', (s) => s.is(row, col, BLACK, LIGHT_BLUE));
};

// The keys the game uses are the page's: nothing scrolls, goes back or
// moves the focus; the browser keeps its own.
groups.Keys = async ({ page }) => {
  await page.evaluate(() => {
    window.vt_seen = [];
    window.addEventListener('keydown', (event) => window.vt_seen.push([event.key,
      event.defaultPrevented]));
    // Room to scroll, were any key to scroll.
    const tall = document.createElement('div');
    tall.style.height = '5000px';
    document.body.style.overflow = 'auto';
    document.body.appendChild(tall);
  });
  await to_menu(page);
  const start = page.url();
  for (const key of ['Backspace', 'Space', 'ArrowDown', 'ArrowUp', 'ArrowRight', 'PageDown',
    'End', 'Tab']) {
    await type(page, key);
    await sleep(50);
  }
  await type(page, 'F12');
  const state = await page.evaluate(() => ({ seen: window.vt_seen, x: window.scrollX,
    y: window.scrollY, focus: document.activeElement === document.body }));
  const taken = Object.fromEntries(state.seen);
  for (const key of ['Backspace', ' ', 'ArrowDown', 'ArrowUp', 'ArrowRight', 'PageDown', 'End',
    'Tab']) {
    check(taken[key] === true, `${key} was left to the browser`);
  }
  check(taken.F12 === false, 'F12 was taken from the browser');
  check(state.x === 0 && state.y === 0, `the page scrolled to ${state.x}, ${state.y}`);
  check(state.focus, 'the focus moved');
  check(page.url() === start, `the page went to ${page.url()}`);
  // Alt+Enter: the page full screen and back, and the game never sees it.
  const full_screen = async (want) => {
    await page.keyboard.down('AltLeft');
    await type(page, 'Enter');
    await page.keyboard.up('AltLeft');
    const deadline = Date.now() + TIMEOUT;
    while ((await page.evaluate(() => document.fullscreenElement !== null)) !== want) {
      check(Date.now() < deadline, `Alt+Enter did not ${want ? 'enter' : 'leave'} full screen`);
      await sleep(20);
    }
  };
  await full_screen(true);
  await full_screen(false);
  await wait_for(page, 'the menu still waiting', is_menu_waiting);
};

// The rows of the page's text copy of the screen.
const screen_rows = (page) => page.$$eval('#screen-text div', (rows) => rows.map((r) => r.textContent));

// In full screen Esc is the game's (the page locks it through Keyboard
// Lock): it leaves the instructions and gives up a game, and full screen
// stays; held down, it is the browser's and ends full screen; out of full
// screen the lock is let go, so that Esc in a full screen the page did not
// lock is the browser's at once. Chromium in a window of an X desktop,
// with keys from the X keyboard: headless, and with the keys puppeteer
// sends, Esc never reaches the browser's own handling, so a lock makes no
// difference there.
groups.FullScreen = async ({ page, desktop }) => {
  await page.bringToFront();
  await page.evaluate(() => {
    window.vt_escapes = 0;
    window.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') window.vt_escapes += 1;
    }, true);
  });
  const full = () => page.evaluate(() => document.fullscreenElement !== null);
  const until_full = async (want, what) => {
    const deadline = Date.now() + TIMEOUT;
    while ((await full()) !== want) {
      check(Date.now() < deadline, what);
      await sleep(20);
    }
  };
  const escapes = () => page.evaluate(() => window.vt_escapes);
  await wait_for(page, 'the attract screen', is_attract);
  desktop.key('space');
  await wait_for(page, 'the menu waiting', is_menu_waiting);
  desktop.key('alt+Return');
  await until_full(true, 'Alt+Enter did not enter full screen');
  desktop.key('i');
  await wait_for(page, 'the instructions', is_instructions);
  desktop.key('Escape');
  await wait_for(page, 'the menu after Esc on the instructions', is_menu_waiting);
  check(await full(), 'Esc on the instructions left full screen');
  desktop.key('p');
  await wait_for(page, 'the cursor on the first slot', (s) => cursor_on_slot(s, 1, guess_row(1, 1), 0),
    3 * TIMEOUT);
  desktop.key('Escape');
  await wait_for(page, 'the end of the game given up', (s) => end_shown(s, 1), 3 * TIMEOUT);
  const rows = await screen_rows(page);
  check(/^ {9}THE ANSWER WAS: [A-J]{3} *$/.test(rows[17]) && /^ {9}\(HIT ANY KEY\) *$/.test(rows[18]),
    `the end of the game given up reads "${rows[17]}" / "${rows[18]}"`);
  check(await full(), 'Esc in a game left full screen');
  // Held, Esc ends full screen as the browser says it will; the game takes
  // the presses meanwhile (the end wait ends, the menu beeps).
  await desktop.hold('Escape', 3000);
  await until_full(false, 'Esc held down did not leave full screen');
  await wait_for(page, 'the menu waiting after Esc held', is_menu_waiting, 3 * TIMEOUT);
  await page.evaluate(() => document.documentElement.requestFullscreen());
  await until_full(true, 'the page did not enter full screen by itself');
  const before = await escapes();
  desktop.key('Escape');
  await until_full(false, 'Esc did not leave a full screen the page had not locked: ' +
    'the lock outlived full screen');
  check(await escapes() === before, 'Esc reached the page in a full screen it had not locked');
};
groups.FullScreen.setup = async () => {
  const desktop = await XDesktop.start();
  return { launch: { display: desktop.name }, desktop, close: () => desktop.stop() };
};

// No audio context until the first key; then one, and a beep sounds
// through it, unless the page is muted: by ?mute, or by the switch, which
// is remembered.
async function count_sounds(page) {
  await page.evaluateOnNewDocument(() => {
    window.vt_audio = { contexts: 0, tones: 0, asked: 0 };
    const Original = window.AudioContext;
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        window.vt_audio.contexts += 1;
      }
    };
    // Every sound started, a tone's or a buffer's.
    for (const Source of [window.AudioScheduledSourceNode, window.AudioBufferSourceNode]) {
      if (!Object.prototype.hasOwnProperty.call(Source.prototype, 'start')) continue;
      const start = Source.prototype.start;
      Source.prototype.start = function (...args) {
        window.vt_audio.tones += 1;
        return start.apply(this, args);
      };
    }
  });
}

const audio_counts = (page) => page.evaluate(() => window.vt_audio);

// A key the menu does not know: it beeps, and the menu waits again.
async function beep_at_menu(page) {
  await type(page, 'KeyX');
  await sleep(400);
  await wait_for(page, 'the menu waiting after the beep', is_menu_waiting);
}

// The sounds the sound card heard, each near its pitch, length and level:
// the PC speaker's square wave at a quarter of full scale.
function check_heard(sound, what, hz, seconds) {
  check(Math.abs(sound.hz - hz) <= 0.03 * hz && Math.abs(sound.seconds - seconds) <= 0.003 &&
        sound.peak > 0.2 && sound.peak < 0.3,
  `${what} was heard at ${sound.hz.toFixed(1)} Hz for ${(1000 * sound.seconds).toFixed(1)} ms, ` +
  `peak ${sound.peak.toFixed(3)}, not ${hz} Hz for ${(1000 * seconds).toFixed(1)} ms`);
}

// Where the browser has a sound card of the test's own (Firefox), what it
// plays is heard there: the first beep after the first key, and the click
// of a letter after the speaker slept, whole.
groups.Sound = async ({ page, server, sound }) => {
  await count_sounds(page);
  await page.goto(server.url);
  await wait_for(page, 'the attract screen', is_attract);
  check((await audio_counts(page)).contexts === 0, 'an audio context before the first key');
  await type(page, 'Space');
  await wait_for(page, 'the menu waiting', is_menu_waiting);
  check((await audio_counts(page)).contexts === 1, 'no audio context at the first key');
  await page.evaluate(() => {
    const sound = Module.vt.sound;
    Module.vt.sound = (...args) => {
      window.vt_audio.asked += 1;
      return sound(...args);
    };
  });
  await beep_at_menu(page);
  check((await audio_counts(page)).asked >= 1, 'the beep asked for no sound');
  check((await audio_counts(page)).tones >= 1, 'the beep made no sound: the speaker is ' +
    `${(await page.evaluate(() => Module.vt.speaker_state())).state}`);
  if (sound) check_heard((await sound.heard(1, 'the beep'))[0], 'the beep', 800, 0.25);
  // Between sounds the speaker sleeps, and wakes for the next one whole:
  // a letter's click on the board.
  await type(page, 'KeyP');
  const [row, col] = [guess_row(1, 1), slot_column(1, 0)];
  await wait_for(page, 'the cursor on the first slot', (s) => cursor_on_slot(s, 1, row, 0),
    3 * TIMEOUT);
  const speaker = () => page.evaluate(() => Module.vt.speaker_state());
  const deadline = Date.now() + TIMEOUT;
  while ((await speaker()).state !== 'suspended') {
    check(Date.now() < deadline, `the speaker stays ${(await speaker()).state} with nothing to play`);
    await sleep(100);
  }
  const tones = (await audio_counts(page)).tones;
  await type(page, 'KeyA');
  await wait_for(page, 'the A in its slot', (s) => s.is(row, col, BLACK, LIGHT_BLUE));
  check((await audio_counts(page)).tones > tones, 'no sound after the speaker slept');
  // The click: 200 Hz for one tick of the PC's clock.
  if (sound) {
    const heard = await sound.heard(2, 'the click');
    console.log(`the sound card heard ${heard.map((h) => `${h.hz.toFixed(1)} Hz for ` +
      `${(1000 * h.seconds).toFixed(1)} ms`).join(', ')}`);
    check_heard(heard[1], 'the click', 200, 1 / 18.2);
  }
  // A sound that comes the moment the speaker begins its rest wakes it
  // again, whole: its state still says running then.
  const wakings = (await speaker()).resumes.length;
  await page.evaluate(() => {
    const prototype = window.AudioContext.prototype;
    const suspend = Object.getPrototypeOf(prototype).suspend;
    prototype.suspend = function () {
      const resting = suspend.call(this);
      // As a key would come: once the page has asked for the rest.
      if (!window.vt_raced) {
        window.vt_raced = true;
        queueMicrotask(() => Module.vt.sound(800, 0.25, 0.25, 0.003));
      }
      return resting;
    };
  });
  const raced = Date.now() + 3 * TIMEOUT;
  while ((await speaker()).resumes.length === wakings) {
    check(Date.now() < raced, 'a sound at the start of a rest did not wake the speaker: the speaker ' +
      `is ${(await speaker()).state}`);
    await sleep(100);
  }
  if (sound) check_heard((await sound.heard(3, 'the sound at a rest'))[2], 'the sound at a rest', 800, 0.25);
  const woken = await speaker();
  console.log(`the speaker woke in ${woken.resumes.map((ms) => ms.toFixed(1)).join(', ')} ms`);
};
// Firefox plays to a sound card of the test's own. Chromium plays through
// ALSA only to a card the system lists, and there is none here: its sound
// goes to a stand-in that keeps time and plays nothing.
groups.Sound.setup = async (browser) => {
  if (browser !== 'firefox') return {};
  const sound = await SoundDevice.open();
  return { launch: { sound }, sound, close: () => sound.close() };
};

groups.Mute = async ({ page, server }) => {
  await count_sounds(page);
  await page.goto(`${server.url}?mute`);
  await to_menu(page);
  await beep_at_menu(page);
  check((await audio_counts(page)).tones === 0, '?mute did not mute');
  check((await audio_counts(page)).contexts === 0, 'an audio context while muted');
  check(await page.$eval('#mute', (b) => b.getAttribute('aria-checked')) === 'false',
    'the switch says sound');
  // The switch: sound on, then off again, and the choice stays.
  await page.click('#mute');
  await beep_at_menu(page);
  check((await audio_counts(page)).tones >= 1, 'the switch did not bring the sound back');
  await page.click('#mute');
  check(await page.evaluate(() => document.activeElement === document.body),
    'the switch took the focus');
  await page.goto(server.url);
  await to_menu(page);
  await beep_at_menu(page);
  check((await audio_counts(page)).tones === 0, 'the muted switch was not remembered');
  check(await page.$eval('#mute', (b) => b.getAttribute('aria-checked')) === 'false',
    'the switch forgot');
  // ?mute=0 sounds, whatever the switch last said.
  await page.goto(`${server.url}?mute=0`);
  await to_menu(page);
  await beep_at_menu(page);
  check((await audio_counts(page)).tones >= 1, '?mute=0 muted');
  check(await page.$eval('#mute', (b) => b.getAttribute('aria-checked')) === 'true',
    'the switch says muted with ?mute=0');
};

// Quit goes through the final score to the blue screen; a line says the
// game has ended; a key brings the title back.
groups.Restart = async ({ page }) => {
  await to_menu(page);
  await type(page, 'KeyQ');
  // The final score, whole: its title and its key prompt.
  await wait_for(page, 'the final score', (s) => s.is(1, 1, BLUE) && s.is(3, 13, BROWN) &&
    s.is(22, 13, BROWN));
  await type(page, 'Space');
  await wait_for(page, 'the blue screen', is_blue);
  const ended = () => page.$eval('#ended', (line) => !line.hidden && line.textContent);
  const deadline = Date.now() + TIMEOUT;
  while (!(await ended())) {
    check(Date.now() < deadline, 'no line says that the game has ended');
    await sleep(20);
  }
  check(/ended/.test(await ended()) && /key/.test(await ended()), `the line says ${await ended()}`);
  // The line shows under the picture, which makes room for it.
  const overlap = () => page.evaluate(() => {
    const line = document.getElementById('ended').getBoundingClientRect();
    const picture = document.getElementById('screen').getBoundingClientRect();
    return line.height > 0 && picture.bottom <= line.top + 0.5 ? '' : `${picture.bottom} > ${line.top}`;
  });
  const placed = Date.now() + TIMEOUT;
  for (let left = await overlap(); left !== ''; left = await overlap()) {
    check(Date.now() < placed, `the picture covers the line: ${left}`);
    await sleep(20);
  }
  save_shot(await capture(page), 'web_ended.png');
  await type(page, 'Enter');
  await wait_for(page, 'the title again', is_title);
  check(await page.$eval('#ended', (line) => line.hidden), 'the line stays after the restart');
  await to_menu(page);
};

// Once visited, the site plays with its server gone.
groups.Offline = async ({ page, server }) => {
  await page.goto(server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await to_menu(page);
  // The worker controls the page once it is active: a reload is served by it.
  await page.reload();
  check(await page.evaluate(() => navigator.serviceWorker.controller !== null),
    'the service worker does not control the page');
  const kept = await page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      out[name] = (await (await caches.open(name)).keys()).map((r) => r.url.replace(/.*\//, ''));
    }
    return out;
  });
  console.log(`kept: ${JSON.stringify(kept)}`);
  if (page.browser().vt_name === 'chromium') {
    const client = await page.createCDPSession();
    const errors = (await client.send('Page.getInstallabilityErrors')).installabilityErrors;
    check(errors.length === 0, `not installable: ${JSON.stringify(errors)}`);
  }
  await server.stop();
  await page.reload();
  await to_menu(page);
  await type(page, 'KeyP');
  await wait_for(page, 'the level 1 board offline', (s) => is_board(s, 1));
};

// The single file plays from file://. The site's own page there plays in
// Firefox, with its whole footer; where its program cannot load (Chromium),
// it says so in a note that names the single-file page, and keeps the rest.
groups.SingleFile = async ({ page }) => {
  await page.goto(pathToFileURL(options.single).href);
  await to_menu(page);
  await type(page, 'KeyP');
  await wait_for(page, 'the level 1 board', (s) => is_board(s, 1));
  const other = await open_page(page.browser());
  await other.goto(pathToFileURL(path.join(options.site, 'index.html')).href);
  const trouble = () => other.$eval('#trouble', (p) => (p.hidden ? '' : p.textContent));
  if (page.browser().vt_name === 'firefox') {
    await to_menu(other);
    check(await trouble() === '', `the page says ${await trouble()} while it plays`);
  } else {
    const deadline = Date.now() + TIMEOUT;
    while (!/vexilar-tirven\.html/.test(await trouble())) {
      check(Date.now() < deadline, `the site's page from file:// says "${await trouble()}"`);
      await sleep(50);
    }
    const size = await other.$eval('#trouble', (p) => parseFloat(getComputedStyle(p).fontSize));
    check(size >= 16, `the note is ${size} px`);
  }
  check(await other.$eval('#mute', (b) => !b.hidden && b.offsetParent !== null),
    'the mute switch is gone');
  check(await other.$$eval('footer a', (links) => links.length) >= 3, 'the links are gone');
};

// At a whole multiple (1080 x 800 device pixels, at pixel ratios 1 and 2)
// every canvas pixel is its texel of the window renderer's picture.
async function whole_multiple_is_the_window(page) {
  const [lit_picture, dark_picture] = window_pictures('x');
  for (const ratio of [1, 2]) {
    // A page area a little taller than 800 device pixels: the multiple is
    // larger there than the 4:3 rectangle.
    await page.setViewport({ width: 1200 / ratio, height: 900 / ratio, deviceScaleFactor: ratio });
    const footer = await page.evaluate(() => window.innerHeight -
      document.getElementById('stage').getBoundingClientRect().height);
    await page.setViewport({ width: 1200 / ratio, height: Math.ceil(802 / ratio + footer),
      deviceScaleFactor: ratio });
    let best = Infinity;
    const deadline = Date.now() + TIMEOUT;
    for (;;) {
      const canvas = await canvas_rgb(page);
      if (canvas.width === 1080 && canvas.height === 800) {
        for (const texels of [lit_picture, dark_picture]) {
          let wrong = 0;
          for (let y = 0; y < 800; ++y) {
            for (let x = 0; x < 1080; ++x) {
              const i = 3 * (y * 1080 + x);
              const c = (canvas.rgb[i] << 16) | (canvas.rgb[i + 1] << 8) | canvas.rgb[i + 2];
              if (c !== texels[Math.floor(y / 2) * PICTURE_W + Math.floor(x / 3)]) ++wrong;
            }
          }
          best = Math.min(best, wrong);
        }
        if (best === 0) break;
      }
      check(Date.now() < deadline, `at ratio ${ratio} the canvas is ${canvas.width} x ` +
        `${canvas.height} and differs from the window's picture in ${best} pixels`);
      await sleep(50);
    }
  }
  await page.setViewport({ width: 1100, height: 850, deviceScaleFactor: 1 });
}

// Every canvas pixel's R, G and B.
async function canvas_rgb(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(canvas.width * canvas.height * 3);
    for (let i = 0, o = 0; i < pixels.length; i += 4) {
      rgb[o++] = pixels[i];
      rgb[o++] = pixels[i + 1];
      rgb[o++] = pixels[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, rgb: btoa(text) };
  });
  return { ...data, rgb: Buffer.from(data.rgb, 'base64') };
}

// The canvas, pixel for pixel, is the window renderer's picture of the
// same screen, on six screens reached one after the other.
groups.Pixels = async ({ page }) => {
  // Each screen: the key script that leads to it for the window renderer,
  // and the keys typed here from the screen before it, each the moment the
  // menu waits between them.
  const screens = [
    ['the menu', 'x', []],
    ['the skill screen', 'xA', ['KeyA']],
    ['the score table', 'xA<Enter>S', ['Enter', 'KeyS']],
    ['the instructions', 'xA<Enter>S<Space>I', ['Space', 'KeyI']],
    ['their second page', 'xA<Enter>S<Space>I<PgDn>', ['PageDown']],
    ['the level 1 board', 'xA<Enter>S<Space>I<PgDn><Esc>P', ['Escape', 'KeyP']],
  ];
  await to_menu(page);
  await whole_multiple_is_the_window(page);
  for (const [name, script, keys] of screens) {
    const [lit_picture, dark_picture] = window_pictures(script);
    for (let i = 0; i < keys.length; ++i) {
      if (i > 0) await wait_for(page, `the menu before ${name}`, is_menu_waiting);
      await type(page, keys[i]);
    }
    let best = Infinity;
    try {
      const shot = await wait_for(page, name, (s) => {
        best = Math.min(best, differing_pixels(s, lit_picture), differing_pixels(s, dark_picture));
        return best === 0;
      }, TIMEOUT);
      save_shot(shot, `web_pixels_${screens.findIndex((s) => s[0] === name) + 1}.png`);
    } catch (error) {
      if (!(error instanceof Failure)) throw error;
      throw new Failure(`${name}: the canvas differs from the window's picture in ${best} pixels`);
    }
  }
};

// At rest the canvas changes only for the cursor's blink, four times a
// second; a screen without the cursor not at all, nor one in a hidden tab.
groups.Rest = async ({ page, server }) => {
  await page.evaluateOnNewDocument(() => {
    // A change of the canvas is its pixels put, or an area of one colour filled.
    window.vt_paints = 0;
    for (const name of ['putImageData', 'fillRect']) {
      const draw = CanvasRenderingContext2D.prototype[name];
      CanvasRenderingContext2D.prototype[name] = function (...args) {
        window.vt_paints += 1;
        return draw.apply(this, args);
      };
    }
  });
  await page.goto(server.url);
  await to_menu(page);
  const paints_over = async (ms) => {
    const before = await page.evaluate(() => window.vt_paints);
    await sleep(ms);
    return (await page.evaluate(() => window.vt_paints)) - before;
  };
  const blinking = await paints_over(2000);
  // Eight at the blink's pace; fewer only on a machine too busy to keep it.
  check(blinking >= 4 && blinking <= 10, `the menu's canvas changed ${blinking} times in 2 s`);
  const other = await page.browser().newPage();
  await other.bringToFront();
  check(await page.evaluate(() => document.hidden), 'the tab is not hidden behind another');
  await sleep(300);
  const hidden = await paints_over(1500);
  check(hidden === 0, `a hidden tab's cursor changed ${hidden} times in 1.5 s`);
  await page.bringToFront();
  await other.close();
  check(await paints_over(1500) >= 2, 'the cursor does not blink again in the tab shown');
  await type(page, 'KeyS');
  await wait_for(page, 'the score table', is_score);
  await sleep(300);
  const still = await paints_over(2000);
  check(still === 0, `the score table's canvas changed ${still} times in 2 s`);
};

// --- phones and tablets: the panel of keys -------------------------------

const TOUCH_DEVICES = {
  TouchPortrait: { width: 390, height: 844, deviceScaleFactor: 3 },
  TouchLandscape: { width: 844, height: 390, deviceScaleFactor: 3 },
  TouchTablet: { width: 820, height: 1180, deviceScaleFactor: 2 },
};
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 ' +
  '(KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';

async function emulate_touch(page, device) {
  await page.emulate({ viewport: { ...device, isMobile: true, hasTouch: true },
    userAgent: PHONE_AGENT });
}

// Where the picture and the panel stand, and how large the keys are.
const touch_layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
  };
  const keys = [...document.querySelectorAll('#keys button')].map(box);
  const body = getComputedStyle(document.body);
  return {
    picture: box(document.getElementById('screen')), panel: box(document.getElementById('keys')),
    shown: !document.getElementById('keys').hidden, keys,
    smallest: [Math.min(...keys.map((k) => k.width)), Math.min(...keys.map((k) => k.height))],
    beside: document.getElementById('play').classList.contains('beside'),
    full: !document.getElementById('full').hidden,
    scroll: [window.scrollY, document.scrollingElement.scrollHeight - window.innerHeight],
    touch: body.touchAction, select: body.userSelect || body.webkitUserSelect,
    view: [window.innerWidth, window.innerHeight],
  };
});

function check_touch_layout(layout, name) {
  check(layout.shown, `${name}: no keys to tap`);
  check(layout.keys.length === 42, `${name}: ${layout.keys.length} keys, not 42`);
  check(layout.smallest[0] >= 30 && layout.smallest[1] >= 40,
    `${name}: a key of ${layout.smallest.join(' x ')} CSS px`);
  const { picture, panel, view } = layout;
  const apart = layout.beside ? picture.right <= panel.x + 0.5 : picture.bottom <= panel.y + 0.5;
  check(apart, `${name}: the picture and the keys overlap`);
  check(panel.right <= view[0] + 0.5 && panel.bottom <= view[1] + 0.5, `${name}: keys off the page`);
  check(layout.scroll[0] === 0 && layout.scroll[1] <= 0, `${name}: the page scrolls`);
  check(layout.touch === 'none' && layout.select === 'none',
    `${name}: the page pans or selects (${layout.touch}, ${layout.select})`);
  check(layout.full, `${name}: no full-screen button`);
  // The panel goes where it leaves the picture larger.
  if (view[0] < view[1]) {
    check(!layout.beside && picture.width >= view[0] - 1, `${name}: the picture is not full width`);
  } else {
    check(layout.beside, `${name}: the keys under a landscape picture leave it smaller`);
  }
}

// A whole game from the title to the score table, every key a tap.
async function touch_game(page, server, device, name) {
  await emulate_touch(page, device);
  await page.goto(server.url);
  await wait_for(page, 'the attract screen', is_attract);
  check_touch_layout(await touch_layout(page), name);
  page.vt_by_touch = true;
  const glyphs = new Glyphs();
  learn_menu(glyphs, await to_menu(page));
  await type(page, 'KeyP');
  learn_board(glyphs, await wait_for(page, 'the board', (s) => is_board(s, 1), 3 * TIMEOUT), 1);
  const played = await play_to_win(page, glyphs, 1);
  await back_to_menu(page);
  const score = await press_until(page, 'KeyS', 'the current score', is_score,
    (s) => is_menu(s) && lit(s, 19, 27));
  const counts = score_counts(glyphs, score);
  check(counts[1] === '1/1', `the score shows ${JSON.stringify(counts)}`);
  save_shot(score, `web_${name}_score.png`);
  // A physical key hides the panel and gives the picture the room; the
  // next touch brings it back.
  page.vt_by_touch = false;
  await type(page, 'Space');
  await wait_for(page, 'the menu', is_menu_waiting);
  check(!(await touch_layout(page)).shown, 'the keys stay after a physical key');
  await page.touchscreen.tap(5, 5);
  check((await touch_layout(page)).shown, 'the keys do not come back at a touch');
  console.log(`${name}: won in ${played} guesses by taps`);
}

for (const [name, device] of Object.entries(TOUCH_DEVICES)) {
  groups[name] = async ({ page, server }) => {
    await touch_game(page, server, device, name);
    if (name === 'TouchPortrait') {
      // The narrowest phone the keys are made for.
      await emulate_touch(page, { width: 360, height: 740, deviceScaleFactor: 3 });
      await page.goto(server.url);
      await wait_for(page, 'the attract screen', is_attract);
      check_touch_layout(await touch_layout(page), '360 x 740');
    }
  };
}

// --- what a screen reader gets ------------------------------------------

// Every name and value in the accessibility tree, with its role.
async function accessible_nodes(page) {
  const root = await page.accessibility.snapshot({ interestingOnly: false });
  const found = [];
  const walk = (node) => {
    found.push(node);
    for (const child of node.children || []) walk(child);
  };
  if (root) walk(root);
  return found;
}

async function wait_heard(page, what, pattern) {
  const deadline = Date.now() + 3 * TIMEOUT;
  for (;;) {
    const nodes = await accessible_nodes(page);
    if (nodes.some((n) => pattern.test(n.name || ''))) return;
    check(Date.now() < deadline, `${what} was never told: ${JSON.stringify(
      await page.$eval('#said', (log) => log.textContent))}`);
    await sleep(100);
  }
}

groups.Reader = async ({ page }) => {
  await to_menu(page);
  await wait_heard(page, "the menu's words", /MAIN MENU\. P: PLAY\. A: ADJUST SKILL LEVEL\./);
  const nodes = await accessible_nodes(page);
  check(nodes.some((n) => ['img', 'image'].includes(n.role) && /VEXILAR TIRVEN/.test(n.name || '')),
    'the picture has no name');
  check(nodes.some((n) => /SELECT ONE:/.test(n.name || '')), "the screen's text is not there");
  const mute = nodes.find((n) => n.role === 'switch');
  check(mute && mute.name === 'Sound' && mute.checked === true,
    `the mute switch reads ${JSON.stringify(mute)}`);
  // F10 leads to the page's controls, which keep their keys; Esc gives
  // them back to the game.
  await type(page, 'F10');
  check(await page.evaluate(() => document.activeElement.id) === 'mute', 'F10 left the focus');
  await type(page, 'KeyP');
  await sleep(500);
  check(is_menu(await capture(page)), 'a key at the controls reached the game');
  await type(page, 'Escape');
  check(await page.evaluate(() => document.activeElement.id) === 'screen',
    'Esc did not give the keys back');
  await type(page, 'KeyP');
  await wait_for(page, 'the board', (s) => is_board(s, 1), 3 * TIMEOUT);
  await wait_heard(page, 'the board', /The board, SKILL LEVEL ONE/);
  await type_guess(page, new Glyphs(), 1, 1, 'ABC');
  await wait_heard(page, 'a letter and its slot', /^C in slot 3\.$/);
  await type(page, 'Enter');
  await wait_heard(page, "the guess's clues", /Guess 1: A B C\. Results: [CR ]*(none)?\./);
  await wait_for(page, 'the next guess', (s) => cursor_on_slot(s, 1, guess_row(1, 2), 0) ||
    end_shown(s, 1), 3 * TIMEOUT);
  await type(page, 'Escape');
  await wait_heard(page, 'the end of the game', /(THE ANSWER WAS: [A-J] [A-J] [A-J]|YOU GOT IT)/);
};

// --- sharp at any size ---------------------------------------------------

// The green of each canvas pixel, row by row.
async function canvas_green(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const green = new Uint8Array(canvas.width * canvas.height);
    for (let i = 0; i < green.length; ++i) green[i] = pixels[4 * i + 1];
    let text = '';
    for (let i = 0; i < green.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, green.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, green: btoa(text) };
  });
  return { ...data, green: Buffer.from(data.green, 'base64') };
}

// The canvas in device pixels once it has its size for the CSS box.
async function settled_canvas(page) {
  const deadline = Date.now() + TIMEOUT;
  for (;;) {
    const sized = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const r = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio;
      return Math.abs(canvas.width - r.width * ratio) < 1 &&
             Math.abs(canvas.height - r.height * ratio) < 1;
    });
    if (sized) break;
    check(Date.now() < deadline, `the canvas never took its size in device pixels: ${JSON.stringify(
      await page.evaluate(() => [document.getElementById('screen').width,
        document.getElementById('screen').height,
        document.getElementById('screen').getBoundingClientRect().width, window.devicePixelRatio]))}`);
    await sleep(20);
  }
  await sleep(300);  // the frame drawn at the new size
  return canvas_green(page);
}

// The menu's letters in light cyan on black: at every size and pixel
// ratio, the green ink of each letter's pixels is its lit texels times a
// texel's area, wherever its edges fall (a blended pixel rounds to 1/255).
groups.Sharp = async ({ page }) => {
  const shot = await to_menu(page);
  const cells = [];
  for (let row = 8; row <= 16; row += 2) {
    for (let col = 17; col <= 34; ++col) {
      cells.push([row, col, shot.cell(row, col).filter((p) => p === LIGHT_CYAN).length]);
    }
  }
  check(cells.some(([, , lit]) => lit > 0), 'no letters to measure');
  // Each a size of its own too: a ratio changed alone under the browser's
  // emulation tells the page nothing, as a real zoom or screen would.
  const sizes = [[1000, 800, 1], [1000, 801, 1.25], [1000, 802, 2], [1000, 803, 2.75],
    [731, 520, 2.75], [390, 600, 1.25]];
  for (const [width, height, ratio] of sizes) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    const canvas = await settled_canvas(page);
    const W = canvas.width;
    const H = canvas.height;
    const texel = (W / PICTURE_W) * (H / PICTURE_H);
    for (const [row, col, lit] of cells) {
      const x0 = Math.floor(((col - 1) * 9 * W) / PICTURE_W);
      const x1 = Math.floor((col * 9 * W) / PICTURE_W);
      const y0 = Math.floor(((row - 1) * 16 * H) / PICTURE_H);
      const y1 = Math.ceil((row * 16 * H) / PICTURE_H);
      let ink = 0;
      let blended = 0;
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          const g = canvas.green[y * W + x];
          ink += g / 255;
          if (g !== 0 && g !== 255) ++blended;
        }
      }
      check(Math.abs(ink - lit * texel) <= 1e-6 + (blended * 0.5) / 255,
        `(${row}, ${col}) at ${width} x ${height} CSS px, ratio ${ratio} (${W} x ${H}): ` +
        `ink ${ink.toFixed(3)}, not ${(lit * texel).toFixed(3)}`);
    }
  }
};

// --- updates ----------------------------------------------------------------

// A second build of the site: its page and its program differ from the
// first's by a comment, so that every file a build changes changes.
function second_build(root) {
  const page_dir = path.join(root, 'page');
  const program_dir = path.join(root, 'program');
  fs.cpSync(path.join(source_dir, 'web', 'page'), page_dir, { recursive: true });
  fs.mkdirSync(program_dir);
  const index = path.join(page_dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<body>', '<body>\n<!-- the second build -->'));
  const web_build = options['web-build'];
  fs.writeFileSync(path.join(program_dir, 'vexilar-tirven.js'),
    fs.readFileSync(path.join(web_build, 'program', 'vexilar-tirven.js'), 'utf8') +
    '\n// the second build\n');
  fs.copyFileSync(path.join(web_build, 'program', 'vexilar-tirven.wasm'),
    path.join(program_dir, 'vexilar-tirven.wasm'));
  const site = path.join(root, 'second');
  execFileSync('cmake', [`-DSOURCE=${source_dir}`, `-DPAGE=${page_dir}`, `-DPROGRAM=${program_dir}`,
    `-DSINGLE=${path.join(web_build, 'single-program')}`, `-DSITE=${site}`,
    `-DSINGLE_SITE=${path.join(root, 'second-single')}`, '-DRSVG_CONVERT=rsvg-convert',
    '-DFONT_COPYRIGHT=/usr/share/doc/fonts-pc/copyright', '-DVERSION=0',
    '-P', path.join(source_dir, 'web', 'make_site.cmake')], { stdio: 'inherit' });
  return site;
}

// A plain static server of the folder (python3 -m http.server): dates and
// no Cache-Control, on a port the system picks.
async function plain_server(folder) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
    { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /port (\d+)/.exec(text);
      if (found) resolve(Number(found[1]));
    });
    child.on('exit', () => reject(new Failure('python3 -m http.server did not start')));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => child.kill('SIGTERM') };
}

function set_dates(folder, date) {
  for (const name of fs.readdirSync(folder)) fs.utimesSync(path.join(folder, name), date, date);
}

// The first build played, then the second served in its place: the second
// plays at the next visit or the one after, and offline from then on;
// also when its files are dated before the first's.
async function update_test(page, older_dates) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-update-'));
  const second = second_build(root);
  const served = path.join(root, 'served');
  fs.cpSync(options.site, served, { recursive: true });
  const now = Date.now() / 1000;
  set_dates(served, now - 3600);
  const server = await plain_server(served);
  try {
    const build = () => page.evaluate(() => document.documentElement.dataset.build);
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await to_menu(page);
    await page.reload();
    await to_menu(page);
    const first = await build();
    check(await page.evaluate(() => navigator.serviceWorker.controller !== null),
      'the first build has no service worker');
    fs.rmSync(served, { recursive: true });
    fs.cpSync(second, served, { recursive: true });
    set_dates(served, older_dates ? now - 7200 : now);
    const wanted = fs.readFileSync(path.join(second, 'index.html'), 'utf8')
      .match(/data-build="([0-9a-f]+)"/)[1];
    check(wanted !== first, 'the two builds have the same name');
    let visits = 0;
    while ((await build()) !== wanted) {
      check(++visits <= 2, `the second build did not come in ${visits - 1} visits`);
      await page.reload();
    }
    await to_menu(page);
    // Its worker takes over and keeps only its own build.
    const deadline = Date.now() + TIMEOUT;
    for (;;) {
      const state = await page.evaluate(async () => ({
        worker: navigator.serviceWorker.controller && navigator.serviceWorker.controller.scriptURL,
        caches: await caches.keys() }));
      if (state.worker && state.worker.includes(wanted) && state.caches.length === 1) break;
      check(Date.now() < deadline, `the second build's worker did not take over: ${JSON.stringify(state)}`);
      await sleep(100);
    }
    server.stop();
    await page.reload();
    check((await build()) === wanted, 'offline, the first build came back');
    await to_menu(page);
    await type(page, 'KeyP');
    await wait_for(page, 'the board offline', (s) => is_board(s, 1));
    console.log(`the second build came at visit ${visits}`);
  } finally {
    server.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

groups.Update = ({ page }) => update_test(page, false);
groups.UpdateOlderDates = ({ page }) => update_test(page, true);

// --- running a group -----------------------------------------------------

async function main() {
  const group = groups[options.group];
  if (!group) {
    console.error(`usage: browser_e2e.mjs --site DIR --single FILE --pixels TOOL GROUP; ` +
      `groups: ${Object.keys(groups).join(' ')}`);
    return 2;
  }
  check(fs.existsSync(path.join(options.site, 'index.html')), `no site in ${options.site}`);
  const server = await Server.start(options.site);
  // What a group needs around the browser (a sound card, a desktop), made
  // before it starts and put away after it has closed.
  let around = {};
  let browser = null;
  try {
    if (group.setup) around = await group.setup(browser_name());
    browser = await launch_browser(browser_name(), around.launch);
    const page = await open_page(browser);
    if (!['Sound', 'Mute', 'Offline', 'SingleFile', 'Rest', 'Update', 'UpdateOlderDates',
      ...Object.keys(TOUCH_DEVICES)].includes(options.group)) {
      await page.goto(server.url);
    }
    await group({ page, server, ...around });
    check(page.errors.length === 0, `the page failed: ${page.errors.join('; ')}`);
    console.log(`${options.group}: passed`);
    return 0;
  } catch (error) {
    if (error instanceof MissingProgram) {
      console.error(`${options.group}: skipped: ${error.message}`);
      return 77;
    }
    console.error(`${options.group}: ${error instanceof Failure ? error.message : error.stack}`);
    return 1;
  } finally {
    if (browser) await browser.close();
    if (around.close) await around.close();
    await server.stop();
  }
}

process.exitCode = await main();
