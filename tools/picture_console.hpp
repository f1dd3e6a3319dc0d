#pragma once

#include <cstddef>
#include <utility>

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
