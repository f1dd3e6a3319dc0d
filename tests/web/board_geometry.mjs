// The play board of skill level L, for the browser tests that read it off
// the canvas: the level's code length, guesses and letters, and where each
// thing stands, in screen rows and columns counted from 1. The game names the
// same values in game/game.hpp, and the other end-to-end tests in
// tests/e2e/board_geometry.py.

export const code_length = (level) => level + 2;
export const guesses_allowed = (level) => 2 * level + 6;
// Codes use the first letter_count letters from A.
export const letter_count = (level) => 2 * level + 8;
export const level_color = (level) => level + 8;

// The board's first column; it spans board_width columns from there.
export const board_column = (level) => 10 - 2 * level;
export const board_width = (level) => 4 * level + 22;
export const title_row = (level) => 5 - level;
// The row of "GUESS" and "RESULTS", each centred over its area.
export const header_row = (level) => 7 - level;
export const guess_label_column = (level) => 14 - level;
export const results_label_column = (level) => 23 + level;
// The row of guess `number` (1 to guesses_allowed); 0 is the upper spacer row.
export const guess_row = (level, number) => 8 - level + number;
// The column of `slot` (0 to code_length - 1) under "GUESS", and under "RESULTS".
export const slot_column = (level, slot) => 15 - 2 * level + 2 * slot;
export const clue_column = (slot) => 25 + 2 * slot;
// The label block's first row; the end of a game draws its underscores here,
// its message on the skill label's row and "(HIT ANY KEY)" on the range's.
export const first_label_row = (level) => level + 16;
export const skill_label_row = (level) => level + 17;
export const range_label_row = (level) => level + 18;
// The labels begin in this column on every level; the end of a game draws
// its message box over them from here, 24 columns wide.
export const LABEL_COLUMN = 9;
// The give-up hint line under the board.
export const hint_row = (level) => level + 20;
