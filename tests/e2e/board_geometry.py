"""The play board of skill level L, for the tests that read it off a terminal
or a window: the level's code length, guesses and letters, and where each
thing stands, in screen rows and columns counted from 1. The game names the
same values in game/game.hpp."""


def code_length(level):
    return level + 2


def guesses_allowed(level):
    return 2 * level + 6


def letter_count(level):
    """Codes use the first letter_count letters from A."""
    return 2 * level + 8


def last_letter(level):
    return chr(2 * level + 72)


def level_color(level):
    return level + 8


def board_column(level):
    """The board's first column; it spans board_width columns from there."""
    return 10 - 2 * level


def board_width(level):
    return 4 * level + 22


def board_last_column(level):
    return board_column(level) + board_width(level) - 1


def title_row(level):
    return 5 - level


def top_bar_row(level):
    return 6 - level


def header_row(level):
    """The row of "GUESS" and "RESULTS", each centred over its area."""
    return 7 - level


def guess_label_column(level):
    return 14 - level


def results_label_column(level):
    return 23 + level


def guess_row(level, number):
    """The row of guess `number` (1 to guesses_allowed); number 0 is the
    upper spacer row and guesses_allowed + 1 the lower one."""
    return 8 - level + number


def slot_column(level, slot):
    """The column of `slot` (0 to code_length - 1) under "GUESS"."""
    return 15 - 2 * level + 2 * slot


def clue_column(slot):
    """The column of `slot` under "RESULTS": the same on every level."""
    return 25 + 2 * slot


def first_label_row(level):
    """The label block's first row; the end of a game draws its underscores here."""
    return level + 16


def skill_label_row(level):
    """The skill level's label; the end message stands here."""
    return level + 17


def range_label_row(level):
    """The letter range's label; "(HIT ANY KEY)" stands here at the end."""
    return level + 18


# The labels begin in this column on every level; the end of a game draws its
# message box over them from here, 24 columns wide.
LABEL_COLUMN = 9


def hint_row(level):
    """The give-up hint line under the board."""
    return level + 20
