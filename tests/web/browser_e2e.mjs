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
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';

import {
  BLACK, BLUE, BROWN, CYAN, Failure, GREEN, YELLOW, LIGHT_BLUE, LIGHT_CYAN, LIGHT_GREEN, LIGHT_GREY, LIGHT_RED,
  PALETTE, PICTURE_H, PICTURE_W, RED, Server, TIMEOUT, WHITE, capture, check, is_attract,
  is_blue, is_board, is_menu, is_menu_waiting, is_score, is_title, launch_browser, lit, open_page,
  png_of, sleep, to_menu, type, wait_for,
} from './page_driver.mjs';
import {
  LABEL_COLUMN, board_column, clue_column, code_length, guess_label_column, guess_row,
  guesses_allowed, header_row, hint_row, letter_count, level_color, range_label_row,
  results_label_column, skill_label_row, slot_column, title_row,
} from './board_geometry.mjs';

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
  // The page: its title, and the picture at 4:3, as large as fits, sharp.
  check(await page.title() === 'VEXILAR TIRVEN', `the page's title is ${await page.title()}`);
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    return { canvas: [canvas.width, canvas.height], stage: [stage.width, stage.height],
      rendering: getComputedStyle(document.getElementById('screen')).imageRendering };
  });
  const [cw, ch] = box.canvas;
  check(Math.abs(cw * 3 - ch * 4) <= 4, `the picture is ${cw} x ${ch}, not 4:3`);
  check(Math.abs(cw - box.stage[0]) <= 2 || Math.abs(ch - box.stage[1]) <= 2,
    `the picture ${cw} x ${ch} does not fill the page's ${box.stage}`);
  check(box.rendering === 'pixelated', `the picture is scaled ${box.rendering}`);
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

// A key typed the moment a screen shows that it waits for it always lands:
// the keyboard is emptied before the screen is shown, never after.
groups.Moment = async ({ page }) => {
  await to_menu(page);
  for (let round = 0; round < 5; ++round) {
    await type(page, 'KeyI');
    // Complete: the key help at the bottom and the first page's text.
    await wait_for(page, `the instructions, round ${round}`, (s) => s.is(1, 3, GREEN) &&
      s.is(22, 6, GREEN, BLACK) && [5, 7, 19].every((row) => s.colors(row, 2).has(YELLOW) ||
      s.colors(row, 3).has(YELLOW) || s.colors(row, 4).has(YELLOW)));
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

// No audio context until the first key; then one, and a beep sounds
// through it, unless the page is muted: by ?mute, or by the switch, which
// is remembered.
async function count_sounds(page) {
  await page.evaluateOnNewDocument(() => {
    window.vt_audio = { contexts: 0, tones: 0 };
    const Original = window.AudioContext;
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        window.vt_audio.contexts += 1;
      }

      createOscillator() {
        window.vt_audio.tones += 1;
        return super.createOscillator();
      }
    };
  });
}

const audio_counts = (page) => page.evaluate(() => window.vt_audio);

// A key the menu does not know: it beeps, and the menu waits again.
async function beep_at_menu(page) {
  await type(page, 'KeyX');
  await sleep(400);
  await wait_for(page, 'the menu waiting after the beep', is_menu_waiting);
}

groups.Sound = async ({ page, server }) => {
  await count_sounds(page);
  await page.goto(server.url);
  await wait_for(page, 'the attract screen', is_attract);
  check((await audio_counts(page)).contexts === 0, 'an audio context before the first key');
  await type(page, 'Space');
  await wait_for(page, 'the menu waiting', is_menu_waiting);
  check((await audio_counts(page)).contexts === 1, 'no audio context at the first key');
  await beep_at_menu(page);
  check((await audio_counts(page)).tones >= 1, 'the beep made no sound');
};

groups.Mute = async ({ page, server }) => {
  await count_sounds(page);
  await page.goto(`${server.url}?mute`);
  await to_menu(page);
  await beep_at_menu(page);
  check((await audio_counts(page)).tones === 0, '?mute did not mute');
  check(await page.$eval('#mute', (b) => b.textContent) === 'Sound off', 'the switch says sound');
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
  check(await page.$eval('#mute', (b) => b.textContent) === 'Sound off', 'the switch forgot');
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
  const client = await page.createCDPSession();
  const errors = (await client.send('Page.getInstallabilityErrors')).installabilityErrors;
  check(errors.length === 0, `not installable: ${JSON.stringify(errors)}`);
  await server.stop();
  await page.reload();
  await to_menu(page);
  await type(page, 'KeyP');
  await wait_for(page, 'the level 1 board offline', (s) => is_board(s, 1));
};

// The single file plays from file://; the site's own page cannot load its
// program from there and says what works.
groups.SingleFile = async ({ page }) => {
  await page.goto(pathToFileURL(options.single).href);
  await to_menu(page);
  await type(page, 'KeyP');
  await wait_for(page, 'the level 1 board', (s) => is_board(s, 1));
  const other = await open_page(page.browser());
  await other.goto(pathToFileURL(path.join(options.site, 'index.html')).href);
  const deadline = Date.now() + TIMEOUT;
  let note = '';
  while (!/web server/.test(note)) {
    check(Date.now() < deadline, `the site's page from file:// says ${note}`);
    note = await other.$eval('#note', (p) => p.textContent);
    await sleep(50);
  }
};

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
    window.vt_paints = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.vt_paints += 1;
      return put.apply(this, args);
    };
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
  const browser = await launch_browser();
  try {
    const page = await open_page(browser);
    if (!['Sound', 'Mute', 'Offline', 'SingleFile', 'Rest'].includes(options.group)) {
      await page.goto(server.url);
    }
    await group({ page, server });
    check(page.errors.length === 0, `the page failed: ${page.errors.join('; ')}`);
    console.log(`${options.group}: passed`);
    return 0;
  } catch (error) {
    console.error(`${options.group}: ${error instanceof Failure ? error.message : error.stack}`);
    return 1;
  } finally {
    await browser.close();
    await server.stop();
  }
}

process.exitCode = await main();
