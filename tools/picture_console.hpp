#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/main_flow.hpp"

#include "tests/support/scripted_console.hpp"
#include "tools/screen_picture.hpp"

// The scripted console, which also makes each scripted code the next one
// drawn once the keys before it have been read.
class PictureConsole : public ScriptedConsole {
 public:
  explicit PictureConsole(KeyScript script) : script_(std::move(script)) {
    press(script_.keys);
    arm_codes();
  }

  Key read_key() override {
    Key key = ScriptedConsole::read_key();
    if (!key.empty()) {
      ++keys_read_;
      arm_codes();
    }
    return key;
  }

 private:
  void arm_codes() {
    while (next_code_ < script_.codes.size() &&
           script_.codes[next_code_].after_keys <= keys_read_) {
      script_random(code_numbers(script_.codes[next_code_].code));
      ++next_code_;
    }
  }

  KeyScript script_;
  std::size_t keys_read_ = 0;
  std::size_t next_code_ = 0;
};

// Runs the whole program on a picture console, pressing the keys of a key
// script while it waits, until the script is spent and the game waits for a
// key it does not have: the console then shows the picture. Nothing, and
// error says why, when the script cannot be read.
inline std::unique_ptr<PictureConsole> play_key_script(std::string_view keys, std::string& error) {
  KeyScript script;
  if (!parse_key_script(keys, script, error)) return nullptr;
  auto con = std::make_unique<PictureConsole>(std::move(script));
  // Quieter than the tests: the game waits at most this many polls for a
  // key once the script is spent before the picture is taken.
  con->set_idle_limit(1000);
  try {
    RunState state;
    run_program(*con, state);
  } catch (const ScriptSpent&) {
    // The game waits for a key the script does not have: the picture.
  }
  return con;
}
