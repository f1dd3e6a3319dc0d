/*
 * Turns the 40-column game screen back into words by looking for fixed texts at fixed rows and
 * columns, with no help from the game itself. spoken_row stands alone and keeps no state.
 * ScreenNarrator::announce first decides which screen the cells show, then speaks only of what
 * differs from the frame before, and on a board it already knows it leaves that to announce_board.
 * The previous kind, level and cells are replaced at the very end of announce, so frames must be
 * given in the order they were shown.
 */
#include "web/screen_reading.hpp"

#include <cstddef>
#include <string_view>

#include "console/cp437.hpp"

namespace {

// The play board of skill level L as the game draws it, rows and columns
// from 1: what the page reads its guesses, clues and end message from.
constexpr int code_length(int level) { return level + 2; }
// With the row formulas below, level 1 has 8 guesses on rows 8 to 15 and level 4 has 14 on rows 5
// to 18. The board grows both ways as the level rises, so a change to one formula usually needs
// the others checked.
constexpr int guesses_allowed(int level) { return 2 * level + 6; }
constexpr int title_row(int level) { return 5 - level; }
constexpr int header_row(int level) { return 7 - level; }
constexpr int guess_label_column(int level) { return 14 - level; }
constexpr int guess_row(int level, int guess) { return 8 - level + guess; }
// Letters stand in every second column: level 1 has its 3 slots at columns 13, 15 and 17, level 4
// its 6 at columns 7 to 17.
constexpr int slot_column(int level, int slot) { return 15 - 2 * level + 2 * slot; }
constexpr int clue_column(int slot) { return 25 + 2 * slot; }
constexpr int skill_label_row(int level) { return level + 17; }
constexpr int range_label_row(int level) { return level + 18; }
constexpr int hint_row(int level) { return level + 20; }

// Stands in letter slots not yet filled and in clue slots not yet answered; announce_board relies
// on both.
constexpr std::uint8_t empty_slot_mark = 254;
constexpr std::string_view board_title = "V-E-X-I-L-A-R  T-I-R-V-E-N";
constexpr std::string_view level_names[] = {"ONE", "TWO", "THREE", "FOUR"};

// Row and column count from 1 and must lie on the screen. Nothing is checked here, and a 0 would
// become a huge unsigned index.
const Cell& cell_at(const ScreenCells& screen, int row, int col) {
  return screen[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

// Splits the code point into six-bit groups behind a lead byte that tells the length: U+2502
// becomes E2 94 82.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // An all-space text has no first letter, and substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Columns from..to of a row as the screen's bytes (a blank cell as a space).
std::string cells(const ScreenCells& screen, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) {
    const std::uint8_t ch = cell_at(screen, row, col).ch;
    // One byte stays one column here, so that texts can be compared by position; the change to
    // UTF-8, where a character may take several bytes, comes only afterwards.
    text += cp437_blank(ch) ? ' ' : static_cast<char>(ch);
  }
  return text;
}

// Screen bytes as words to say: code page 437 as Unicode, the empty-slot
// mark as "empty", runs of spaces as one.
std::string spoken(std::string_view bytes) {
  std::string out;
  for (const char byte : trimmed(bytes)) {
    const auto ch = static_cast<std::uint8_t>(byte);
    // The text is trimmed already, so a space never comes first and looking at the last character
    // written is enough.
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    if (ch == empty_slot_mark) {
      out += "empty";
    } else {
      append_utf8(out, cp437_to_unicode(ch));
    }
  }
  return out;
}

std::string spoken_cells(const ScreenCells& screen, int row, int from, int to) {
  return spoken(cells(screen, row, from, to));
}

// The match is exact in length and place, and the whole text must fit in the row. Spaces in it
// match any cell that counts as blank.
bool holds(const ScreenCells& screen, int row, int col, std::string_view text) {
  return cells(screen, row, col, col + static_cast<int>(text.size()) - 1) == text;
}

// Letters spaced out, so that a code is read letter by letter, not as a word.
std::string spelt(std::string_view letters) {
  // Spaces already in the text are dropped first, so n letters always give 2n - 1 characters. The
  // test for a winning guess in announce_board counts on this.
  std::string out;
  for (const char letter : letters) {
    if (letter == ' ') continue;
    if (!out.empty()) out += ' ';
    out += letter;
  }
  return out;
}

void add(std::string& out, std::string_view sentence) {
  if (sentence.empty()) return;
  if (!out.empty()) out += ' ';
  out += sentence;
}

// The level whose board title the screen shows, 0 for none.
int board_level(const ScreenCells& screen) {
  // Levels 1 to 4 put the title on rows 4 down to 1, so the row it is found on tells the level.
  // The GUESS heading must be there too.
  for (int level = 1; level <= 4; ++level) {
    if (holds(screen, title_row(level), 8, board_title) &&
        holds(screen, header_row(level), guess_label_column(level), "GUESS")) {
      return level;
    }
  }
  return 0;
}

// The level the skill screen's pointer stands at, 0 for none.
int pointed_level(const ScreenCells& screen) {
  for (int level = 1; level <= 4; ++level) {
    // The four places of the pointer are rows 5, 10, 15 and 20.
    if (holds(screen, 5 * level, 8, "==>")) return level;
  }
  return 0;
}

std::string skill_level_line(const ScreenCells& screen, int level) {
  // A level's text takes three rows, the pointer's row in the middle: level 2 is read from rows 9,
  // 10 and 11.
  const int row = 5 * level;
  return "Level " + std::to_string(level) + ": " + spoken_cells(screen, row - 1, 15, 31) + ", " +
         spoken_cells(screen, row, 15, 32) + ", " + spoken_cells(screen, row + 1, 15, 32) + ".";
}

std::string score_table(const ScreenCells& screen, bool final_score) {
  // The two tables differ in where they start: the final one has its levels on rows 9, 11, 13 and
  // 15, the current one on rows 11, 13, 15 and 17. Only the final one has totals.
  const int title = final_score ? 3 : 5;
  const int first = title + 6;
  std::string out = trimmed(cells(screen, title, 1, 40)) + ".";
  for (int level = 1; level <= 4; ++level) {
    const int row = first + 2 * (level - 1);
    add(out, "Skill level " + trimmed(cells(screen, row, 9, 11)) + ": games played " +
                 trimmed(cells(screen, row, 12, 20)) + ", games won " +
                 trimmed(cells(screen, row, 21, 29)) + ".");
  }
  if (final_score) {
    add(out, "TOTALS: games played " + trimmed(cells(screen, 18, 14, 20)) + ", games won " +
                 trimmed(cells(screen, 18, 21, 29)) + ".");
  }
  add(out, trimmed(cells(screen, final_score ? 22 : 21, 1, 40)));
  return out;
}

std::string instructions_page(const ScreenCells& screen) {
  std::string out;
  // The text stands on every second row; rows left blank add nothing, not even a space.
  for (int row = 5; row <= 19; row += 2) add(out, spoken_cells(screen, row, 1, 40));
  return out;
}

}  // namespace

std::string spoken_row(const ScreenCells& screen, int row) {
  const std::string bytes = cells(screen, row, 1, screen_columns);
  if (bytes.find_first_not_of(" =_-*") == std::string::npos) return {};
  std::string out;
  // Runs of spaces inside the row are kept, unlike in spoken, so the text copy keeps the gaps of
  // the screen.
  for (const char byte : bytes) {
    const auto ch = static_cast<std::uint8_t>(byte);
    if (ch == empty_slot_mark) {
      out += "empty";
    } else {
      append_utf8(out, cp437_to_unicode(ch));
    }
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// Needs last_ to hold the same board at level_, which announce ensures by calling it only when
// neither kind nor level has changed.
void ScreenNarrator::announce_board(const ScreenCells& screen, std::string& out) {
  const int level = level_;
  const int slots = code_length(level);
  // Which guess is being typed is not tracked, so every guess row is compared and the changes
  // themselves show the place.
  for (int guess = 1; guess <= guesses_allowed(level); ++guess) {
    const int row = guess_row(level, guess);
    for (int slot = 0; slot < slots; ++slot) {
      const int col = slot_column(level, slot);
      const std::uint8_t was = cell_at(last_, row, col).ch;
      const std::uint8_t now = cell_at(screen, row, col).ch;
      if (was == now) continue;
      const std::string where = "slot " + std::to_string(slot + 1);
      if (now == empty_slot_mark) {
        add(out, where + " empty.");
      } else if (now >= 'A' && now <= 'Z') {
        add(out, std::string(1, static_cast<char>(now)) + " in " + where + ".");
      }
    }
    // Clues came: the mark of the first clue slot gave way.
    if (cell_at(last_, row, clue_column(0)).ch == empty_slot_mark &&
        cell_at(screen, row, clue_column(0)).ch != empty_slot_mark) {
      // The first clue mark disappears between two frames only once, so each guess is read out
      // once, with letters and clues from this same frame.
      std::string letters;
      for (int slot = 0; slot < slots; ++slot) {
        const std::uint8_t ch = cell_at(screen, row, slot_column(level, slot)).ch;
        letters += ' ';
        if (ch == empty_slot_mark) {
          letters += "empty";
        } else {
          letters += static_cast<char>(ch);
        }
      }
      // The range is two columns for each slot, 25 to 30 for 3 slots. Clue cells that are all
      // blank give an empty text, spoken as "none".
      const std::string clues = spelt(cells(screen, row, clue_column(0), clue_column(slots) - 1));
      add(out, "Guess " + std::to_string(guess) + ":" + letters +
                   ". Results: " + (clues.empty() ? "none" : clues) + ".");
      // A guess counts as won when every slot has a clue and none is R. For 3 slots the spelt
      // clues must be 5 characters long.
      if (clues.size() == 2 * static_cast<std::size_t>(slots) - 1 &&
          clues.find('R') == std::string::npos) {
        last_code_ = cells(screen, row, slot_column(level, 0), slot_column(level, slots - 1));
      }
    }
  }
  // The key prompt comes on the row that held the letter range, and its absence in the last frame
  // keeps the end of the game from being announced twice.
  const int key_row = range_label_row(level);
  if (holds(screen, key_row, 10, "(HIT ANY KEY)") && !holds(last_, key_row, 10, "(HIT ANY KEY)")) {
    const std::string message = trimmed(cells(screen, skill_label_row(level), 10, 32));
    const auto colon = message.find(": ");
    if (colon != std::string::npos) {
      // What follows the colon is taken as the code and spelt out, so a message ending in ": ABC"
      // is read as ": A B C.". A message without a colon names no code, and the winning guess kept
      // in last_code_ supplies it.
      add(out, message.substr(0, colon + 2) + spelt(message.substr(colon + 2)) + ".");
    } else {
      add(out, message);
      if (!last_code_.empty()) add(out, "The code: " + spelt(last_code_) + ".");
    }
    add(out, "(HIT ANY KEY)");
  }
}

std::string ScreenNarrator::announce(const ScreenCells& screen) {
  std::string out;
  Kind kind = Kind::none;
  int level = 0;
  if (holds(screen, 6, 17, "VEXILAR") && holds(screen, 7, 17, "TIRVEN")) {
    kind = holds(screen, 23, 12, " Press Something ") ? Kind::attract : Kind::title;
  } else if (holds(screen, 5, 12, "M A I N    M E N U") && holds(screen, 19, 15, "SELECT ONE:")) {
    kind = Kind::menu;
  } else if (holds(screen, 1, 7, "VEXILAR TIRVEN SKILL LEVELS") &&
             holds(screen, 24, 7, "SELECT BY NUMBER AND RETURN")) {
    kind = Kind::skill;
    level = pointed_level(screen);
  } else if ((level = board_level(screen)) != 0) {
    kind = Kind::board;
  } else if (holds(screen, 21, 13, " HIT ANY KEY ") && holds(screen, 5, 12, " CURRENT SCORE ")) {
    kind = Kind::score;
  } else if (holds(screen, 22, 13, " HIT ANY KEY ") && holds(screen, 3, 13, " FINAL SCORE ")) {
    kind = Kind::score;
    // Here level is only a flag, 1 for the final score and 0 for the current one. It still goes
    // into level_, which does no harm to a board that follows, since a new kind is announced
    // whatever its level.
    level = 1;
  } else if (holds(screen, 2, 5, "VEXILAR   TIRVEN   INSTRUCTIONS") &&
             holds(screen, 23, 8, "<ESC> returns to the menu.")) {
    kind = Kind::instructions;
  }

  // A case that finds its screen half drawn sets kind back to none, so the next frame counts as a
  // new arrival and is tried again.
  const bool came = kind != kind_;
  switch (kind) {
    case Kind::none:
      break;
    case Kind::title:
      if (came && holds(screen, 11, 12, "*****************")) {
        out = "VEXILAR TIRVEN. " + spoken_cells(screen, 15, 1, 40) + ". " +
              spoken_cells(screen, 16, 1, 40) + ".";
      } else if (came) {
        kind = Kind::none;  // the box is still being drawn
      }
      break;
    case Kind::attract:
      if (came) {
        // The attract screen is the title with a prompt added, so the name is not repeated when
        // the title was just read.
        if (kind_ != Kind::title) out = "VEXILAR TIRVEN.";
        add(out, "Press Something.");
      }
      break;
    case Kind::menu:
      if (came) {
        out = "MAIN MENU.";
        for (int row = 8; row <= 16; row += 2) {
          add(out,
              trimmed(cells(screen, row, 12, 14)) + ": " + spoken_cells(screen, row, 17, 34) + ".");
        }
        add(out, "SELECT ONE:");
      }
      break;
    case Kind::skill:
      if (came) out = "VEXILAR TIRVEN SKILL LEVELS. SELECT BY NUMBER AND RETURN.";
      // If the pointer is not there when the screen arrives, only the heading is said; level_ is
      // then 0, so the first place it is seen at is read out later.
      if (level != 0 && (came || level != level_)) add(out, skill_level_line(screen, level));
      if (level == 0 && !came) level = level_;  // the pointer is between two places
      break;
    case Kind::board:
      if (came || level != level_) {
        // The board is whole once its last line, the letter range, is drawn.
        if (!holds(screen, range_label_row(level), 9, "LETTER RANGE..")) {
          kind = Kind::none;
          break;
        }
        out = "The board, SKILL LEVEL " + std::string(level_names[level - 1]) + ": code length " +
              std::to_string(code_length(level)) + ", " + std::to_string(guesses_allowed(level)) +
              " guesses. LETTER RANGE " + spoken_cells(screen, range_label_row(level), 23, 32) +
              ". " + spoken_cells(screen, hint_row(level), 1, 40) + ".";
        last_code_.clear();
      } else {
        // The frame that introduces a board does not come here; it only becomes the basis that
        // later frames are compared with.
        announce_board(screen, out);
      }
      break;
    case Kind::score:
      if (came) out = score_table(screen, level == 1);
      break;
    case Kind::instructions:
      if (came) {
        out =
            "VEXILAR TIRVEN INSTRUCTIONS. PgUp, PgDn page through text. <ESC> returns to the "
            "menu.";
        // Forgetting the page makes it read again when the player comes back to the same one.
        page_.clear();
      }
      if (const std::string page = instructions_page(screen); page != page_) {
        add(out, page);
        page_ = page;
      }
      break;
  }
  // Stored for every kind, even none, and only now, because the cases above and announce_board
  // still need the values of the frame before.
  kind_ = kind;
  level_ = level;
  last_ = screen;
  return out;
}
