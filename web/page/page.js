// The page around the game: the canvas, the keys (the keyboard's and the
// panel's), the speaker, the mute and full-screen switches, the text copy
// of the screen and what a screen reader is told, the end-of-run line, and
// the one wait that every wait of the game becomes. Nothing here runs on a
// timer while nothing happens: the page does work only when the game draws,
// when a key comes, or when the game's own wait ends. The layout of what
// crosses to the program is page_contract, written from web/page_contract.hpp.
Module.vt = (function () {
  'use strict';
  const contract = page_contract;
  const mute_item = 'vexilar-tirven.mute';
  // How long the speaker stays awake after its last sound or key, so that
  // the clicks of a word typed need no waking each.
  const speaker_rest_ms = 1500;
  const said_kept = 6;

  const canvas = document.getElementById('screen');
  // Desynchronized: a changed rectangle reaches the screen without the
  // page's whole compositing, which at device pixels costs more than the
  // drawing itself.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const stage = document.getElementById('stage');
  const play = document.getElementById('play');
  const panel = document.getElementById('keys');
  const mute_switch = document.getElementById('mute');
  const full_button = document.getElementById('full');
  const ended_line = document.getElementById('ended');
  const trouble = document.getElementById('trouble');
  const footer = document.querySelector('footer');
  const screen_text = document.getElementById('screen-text');
  const said = document.getElementById('said');

  let gathered = null;  // the rows of a rectangle narrower than the canvas, for the canvas
  let keys = [];     // each key as its bytes, oldest first
  let wake = null;   // ends the wait in progress
  let scratch = 0;   // the program's memory of page_contract's scratch layout
  let ready = false; // the program runs and can take keys
  let left_alt = false;
  let view = null;   // where the picture goes, device pixels: [x, y, width, height]
  let view_changed = false;
  let muted = null;  // read when first needed: see is_muted

  // The mute choice: ?mute (or ?mute=1) mutes this visit, ?mute=0 sounds
  // it, and otherwise the switch's last choice stands.
  function wants_mute() {
    const asked = new URLSearchParams(location.search).get('mute');
    if (asked !== null) return !['0', 'false', 'no', 'off'].includes(asked.toLowerCase());
    try {
      return localStorage.getItem(mute_item) === '1';
    } catch (e) {
      return false;  // storage refused (a private window, a file page)
    }
  }
  // The page's storage is opened only once the game's first frame is up or
  // a key needs the choice: on a first visit its opening takes longer than
  // the rest of the page's start.
  function is_muted() {
    if (muted === null) muted = wants_mute();
    return muted;
  }

  // --- the speaker ----------------------------------------------------------
  // The audio context exists only once a key that may sound has come while
  // sound is on, and sleeps (suspended) whenever no sound plays or is due,
  // since a running context keeps the browser's audio threads waking.
  const speaker = { audio: null, playing: 0, rest_timer: 0, resting: null, resumes: [] };

  // Whether a sound can start at once: the speaker runs, and is not on its
  // way to rest (its state says running until it sleeps, and a sound
  // started meanwhile would wait, silent, for the next waking).
  const speaker_awake = () => speaker.audio.state === 'running' && !speaker.resting;

  function wake_speaker() {
    const audio = speaker.audio;
    if (!audio || speaker.waking || speaker_awake()) return speaker.waking;
    const asked = performance.now();
    // A rest under way ends first; the speaker wakes from it.
    speaker.waking = Promise.resolve(speaker.resting).then(() => audio.resume()).then(() => {
      speaker.resumes.push(performance.now() - asked);
    }).catch(() => {}).finally(() => {
      speaker.waking = null;
      // Awake at last, perhaps after its rest was due: it rests again later.
      rest_speaker_later();
    });
    return speaker.waking;
  }

  function rest_speaker_later() {
    clearTimeout(speaker.rest_timer);
    speaker.rest_timer = setTimeout(() => {
      const audio = speaker.audio;
      if (!audio || speaker.playing > 0 || speaker.waking) return;
      if (audio.state !== 'running') return;
      speaker.resting = audio.suspend().catch(() => {}).finally(() => {
        speaker.resting = null;
      });
    }, speaker_rest_ms);
  }

  // A key that may sound: the speaker is made (browsers allow sound only
  // after a gesture) or woken, ahead of the sound the key may bring.
  function key_may_sound() {
    if (is_muted()) return;
    if (!speaker.audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      speaker.audio = new Context();
    }
    wake_speaker();
    rest_speaker_later();
  }

  // A sound is a buffer of its own samples, so that it plays whole from
  // whenever the audio thread takes it up. The clock the page reads lags
  // the audio thread's, the more so on a busy machine: a tone told to stop
  // at a time of that clock would lose its start, or all of it.
  function start_sound(hz, seconds, level, fade) {
    const audio = speaker.audio;
    const rate = audio.sampleRate;
    const length = Math.max(1, Math.round(seconds * rate));
    const ramp = Math.max(1, Math.round(Math.min(fade, seconds / 4) * rate));
    const half_period = rate / (2 * hz);
    const wave = audio.createBuffer(1, length, rate);
    const samples = wave.getChannelData(0);
    for (let i = 0; i < length; ++i) {
      const square = Math.floor(i / half_period) % 2 === 0 ? level : -level;
      samples[i] = square * Math.min(1, i / ramp, (length - i) / ramp);
    }
    const tone = audio.createBufferSource();
    tone.buffer = wave;
    tone.connect(audio.destination);
    speaker.playing += 1;
    tone.onended = () => {
      speaker.playing -= 1;
      rest_speaker_later();
    };
    tone.start();
  }

  // --- the switches -----------------------------------------------------------
  function show_mute() {
    mute_switch.textContent = is_muted() ? 'Sound: off' : 'Sound: on';
    mute_switch.setAttribute('aria-checked', is_muted() ? 'false' : 'true');
  }

  // A click of the mouse leaves the keys with the game.
  for (const button of [mute_switch, full_button]) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }
  mute_switch.addEventListener('click', () => {
    muted = !is_muted();
    try {
      localStorage.setItem(mute_item, muted ? '1' : '0');
    } catch (e) {
      // Remembered for this visit only.
    }
    if (muted && speaker.audio && speaker.audio.state === 'running') {
      speaker.audio.suspend().catch(() => {});
    }
    show_mute();
  });

  // Full screen: with Keyboard Lock where the browser has it, Esc then
  // reaches the game (it gives up a game and leaves the instructions)
  // instead of ending full screen.
  function toggle_full_screen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(() => {
        if (navigator.keyboard && navigator.keyboard.lock) {
          navigator.keyboard.lock(['Escape']).catch(() => {});
        }
      }).catch(() => {});
    }
  }
  document.addEventListener('fullscreenchange', () => {
    const full = document.fullscreenElement !== null;
    if (!full && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    full_button.textContent = full ? 'Leave full screen' : 'Full screen';
  });
  full_button.addEventListener('click', toggle_full_screen);
  // An installed app is full screen already.
  const installed = window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)');

  // --- the layout ---------------------------------------------------------------
  // Where the panel of keys goes: below the picture or beside it, whichever
  // leaves the picture larger (4:3 in the room left).
  function lay_out() {
    if (panel.hidden) {
      play.classList.remove('beside');
      return;
    }
    const room = play.getBoundingClientRect();
    const width = room.width;
    const height = room.height;
    const below_panel = Math.max(218, Math.min(0.44 * window.innerHeight, 280));
    const beside_panel = Math.max(336, Math.min(0.46 * window.innerWidth, 420));
    const picture = (w, h) => Math.max(0, Math.min(w, (h * 4) / 3));
    const beside = picture(width - beside_panel, height) > picture(width, height - below_panel);
    play.classList.toggle('beside', beside);
  }

  // The picture at 4:3, the largest that fits its room, in whole device
  // pixels, by the window's own rule.
  function place_picture() {
    if (!ready) return;
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const out = scratch + contract.view_at;
    Module._vt_fit_picture(Math.floor(room.width * ratio), Math.floor(room.height * ratio), out);
    const placed = Array.from(HEAP32.subarray(out >> 2, (out >> 2) + 4));
    canvas.style.left = placed[0] / ratio + 'px';
    canvas.style.top = placed[1] / ratio + 'px';
    canvas.style.width = placed[2] / ratio + 'px';
    canvas.style.height = placed[3] / ratio + 'px';
    if (!view || placed[2] !== view[2] || placed[3] !== view[3]) {
      view = placed;
      view_changed = true;
      wake_up();
    }
  }
  function relayout() {
    lay_out();
    place_picture();
  }
  // The page area changes with the window, the panel and the lines under
  // the picture (the end-of-run line): the picture follows them all, and
  // the pixel ratio (a zoom, a move to another screen) too.
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(place_picture);
    try {
      observer.observe(stage, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(stage);
    }
  }
  window.addEventListener('resize', relayout);
  function follow_ratio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      place_picture();
      follow_ratio();
    }, { once: true });
  }
  follow_ratio();

  function wake_up() {
    if (wake) {
      const done = wake;
      wake = null;
      done();
    }
  }
  document.addEventListener('visibilitychange', wake_up);

  // --- the keys -------------------------------------------------------------------
  function write_ascii(text, at, room) {
    const length = Math.min(text.length, room - 1);
    for (let i = 0; i < length; ++i) HEAPU8[at + i] = text.charCodeAt(i) & 0x7f;
    HEAPU8[at + length] = 0;
  }

  // A key through the program's key table, from the keyboard or the panel
  // alike: the key goes to the game, and the answer says what else to do.
  function through_key_table(key, code, modifiers) {
    const letters = Array.from(key);
    const character = letters.length === 1 ? letters[0].codePointAt(0) : 0;
    write_ascii(character ? '' : key, scratch + contract.name_at, contract.text_room);
    write_ascii(code, scratch + contract.code_at, contract.text_room);
    const answer = Module._vt_key_of_event(scratch + contract.name_at, scratch + contract.code_at,
                                           character, modifiers, scratch + contract.key_at);
    const length = answer & contract.key_length_mask;
    if (length > 0) {
      const at = scratch + contract.key_at;
      keys.push(HEAPU8.slice(at, at + length));
      key_may_sound();
      wake_up();
    }
    if (answer & contract.full_screen_bit) toggle_full_screen();
    if (answer & contract.page_controls_bit) mute_switch.focus();
    return answer;
  }

  // The page's own controls keep their keys while they hold the focus; Esc
  // there gives the keys back to the game.
  function on_control(event) {
    const focused = document.activeElement;
    if (!focused || !footer.contains(focused)) return false;
    if (event.key === 'Escape') {
      event.preventDefault();
      canvas.focus();
    }
    return true;
  }

  function on_key(event) {
    if (event.code === 'AltLeft') left_alt = true;
    if (!ready || event.isComposing || on_control(event)) return;
    if (!panel.hidden) {
      panel.hidden = true;
      relayout();
    }
    // Alt is the PC's only as the left Alt key; the right one is the
    // layout's AltGr even where the layout has none.
    const alt_graph = event.getModifierState('AltGraph') || (event.altKey && !left_alt);
    const modifiers = (event.shiftKey ? contract.shift_bit : 0) |
                      (event.ctrlKey ? contract.ctrl_bit : 0) |
                      (event.altKey && left_alt && !alt_graph ? contract.alt_bit : 0) |
                      (alt_graph ? contract.alt_graph_bit : 0) |
                      (event.metaKey ? contract.meta_bit : 0);
    if (through_key_table(event.key, event.code, modifiers) & contract.taken_bit) {
      event.preventDefault();
    }
  }
  window.addEventListener('keydown', on_key, true);
  window.addEventListener('keyup', (event) => {
    if (event.code === 'AltLeft') left_alt = false;
  }, true);
  window.addEventListener('blur', () => { left_alt = false; });

  // The panel: what the game needs of the PC keyboard and no more, each key
  // as the keyboard's event would name it. Ten columns; a number after the
  // label is how many a key spans.
  const letter_keys = (letters) => [...letters].map((l) => [l, l.toLowerCase(), `Key${l}`]);
  const panel_rows = [
    [['Esc', 'Escape', 'Escape', 'Esc', 2], ['1', '1', 'Digit1'], ['2', '2', 'Digit2'],
      ['3', '3', 'Digit3'], ['4', '4', 'Digit4'], ['Home', 'Home', 'Home'], ['End', 'End', 'End'],
      ['PgUp', 'PageUp', 'PageUp', 'Page up'], ['PgDn', 'PageDown', 'PageDown', 'Page down']],
    letter_keys('QWERTYUIOP'),
    [...letter_keys('ASDFGHJKL'), ['\u232B', 'Backspace', 'Backspace', 'Backspace']],
    [...letter_keys('ZXCVBNM'), ['Enter', 'Enter', 'Enter', 'Enter', 3]],
    [['Space', ' ', 'Space', 'Space', 6], ['\u2190', 'ArrowLeft', 'ArrowLeft', 'Left'],
      ['\u2191', 'ArrowUp', 'ArrowUp', 'Up'], ['\u2193', 'ArrowDown', 'ArrowDown', 'Down'],
      ['\u2192', 'ArrowRight', 'ArrowRight', 'Right']],
  ];

  function press_panel_key(button) {
    if (ready) through_key_table(button.dataset.key, button.dataset.code, 0);
  }
  // The keys are made when the panel is first shown: a computer that is
  // never touched needs none of them.
  function make_panel_keys() {
    for (const row of panel_rows) {
      for (const entry of row) {
        const label = entry[0];
        const name = entry[3];
        const span = entry[4] || 1;
        const button = document.createElement('button');
        button.type = 'button';
        button.tabIndex = -1;
        button.textContent = label;
        button.dataset.key = entry[1];
        button.dataset.code = entry[2];
        if (name) button.setAttribute('aria-label', name);
        if (span > 1) button.className = `wide${span}`;
        // One key a tap, at the touch; the finger held down repeats nothing.
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          button.classList.add('down');
          button.taken_by_pointer = true;
          press_panel_key(button);
        });
        const lift = () => button.classList.remove('down');
        button.addEventListener('pointerup', () => {
          lift();
          // Browsers let sound start at the end of a touch, not at its start.
          if (speaker.audio) wake_speaker();
        });
        button.addEventListener('pointercancel', lift);
        button.addEventListener('pointerleave', lift);
        // A screen reader's activation comes as a click alone.
        button.addEventListener('click', () => {
          if (!button.taken_by_pointer) press_panel_key(button);
          button.taken_by_pointer = false;
        });
        panel.appendChild(button);
      }
    }
  }
  panel.addEventListener('contextmenu', (event) => event.preventDefault());

  // The panel shows on a touch device, and again at each touch after a
  // physical key hid it; the full-screen button with it.
  function show_panel() {
    if (!installed.matches && document.fullscreenEnabled) full_button.hidden = false;
    if (!panel.hidden) return;
    if (!panel.firstChild) make_panel_keys();
    panel.hidden = false;
    relayout();
  }
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') show_panel();
  }, true);
  if (window.matchMedia('(pointer: coarse)').matches) show_panel();
  // No pinch, double-tap zoom or pull to refresh over the game.
  document.addEventListener('touchmove', (event) => event.preventDefault(), { passive: false });
  document.addEventListener('dblclick', (event) => event.preventDefault());

  // --- what a screen reader gets -----------------------------------------------------
  const text_rows = [];
  for (let row = 0; row < 25; ++row) {
    const line = document.createElement('div');
    screen_text.appendChild(line);
    text_rows.push(line);
  }
  function announce(words) {
    const line = document.createElement('p');
    line.textContent = words;
    said.appendChild(line);
    while (said.childNodes.length > said_kept) said.removeChild(said.firstChild);
  }

  // --- starting ---------------------------------------------------------------------
  Module.onRuntimeInitialized = function () {
    scratch = Module._malloc(contract.scratch_size);
    // The layout waits until the program can say where the picture goes.
    ready = true;
    trouble.hidden = true;
    relayout();
  };

  // The program did not load or could not start: say so where it is read,
  // and name what works.
  function not_loaded() {
    if (ready) return;
    settle();
    trouble.textContent =
        "The game's program (its .wasm file) could not be loaded here, so the game cannot " +
        'start. A page opened from the disk can load it in Firefox, but not in most other ' +
        'browsers: open the single-file page instead (a release\'s vexilar-tirven-VERSION.html, ' +
        'or build-web/single/vexilar-tirven.html once built), or serve this folder from a web ' +
        'server.';
    trouble.hidden = false;
  }
  Module.onAbort = not_loaded;
  // The page loads the program's wasm itself, to hear when the browser
  // refuses it (a page from the disk): its name is the script's, and the
  // single file carries its wasm inside.
  if (!Module.single_file && document.currentScript) {
    const wasm = document.currentScript.src.replace(/\.js([?#].*)?$/, '.wasm');
    // Compiled while it loads where the browser can; from its bytes where
    // the server does not say application/wasm.
    const from_bytes = (imports) => fetch(wasm, { credentials: 'same-origin' })
        .then((response) => {
          if (!response.ok) throw new Error(`${wasm}: ${response.status}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.instantiate(bytes, imports));
    Module.instantiateWasm = function (imports, receive) {
      const made = WebAssembly.instantiateStreaming
          ? fetch(wasm, { credentials: 'same-origin' })
              .then((response) => {
                if (!response.ok) throw new Error(`${wasm}: ${response.status}`);
                return WebAssembly.instantiateStreaming(response, imports)
                    .catch(() => from_bytes(imports));
              })
          : from_bytes(imports);
      made.then((result) => receive(result.instance, result.module)).catch(not_loaded);
      return {};
    };
  }

  function register_worker() {
    if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return;
    // The worker's own script is never taken from the HTTP cache: a new
    // build's worker is seen at the next visit whatever its file's date.
    // The worker's address names the page's build, so that a new page
    // brings its own worker whatever the HTTP cache holds.
    const build = document.documentElement.dataset.build || '';
    navigator.serviceWorker.register(`service-worker.js?build=${build}`, { updateViaCache: 'none' })
        .catch(() => {});
  }

  // What the game's first frame does not need waits until it is drawn (or
  // the program failed): the mute switch's word, read from the page's
  // storage, and the service worker, whose start and whose fetching of the
  // whole site would take the processor and the network from that frame.
  let settled = false;
  function settle() {
    if (settled) return;
    settled = true;
    setTimeout(() => {
      show_mute();
      register_worker();
    }, 0);
  }

  return {
    // The canvas is width x height device pixels from now on, and black.
    size(width, height) {
      canvas.width = width;
      canvas.height = height;
      canvas.classList.toggle('texels', width === contract.picture_width &&
                                        height === contract.picture_height);
    },
    // Fills the rectangle x, y, w, h of the canvas with one colour, given
    // as its R, G, B and A bytes in memory order.
    fill(x, y, w, h, rgba) {
      context.fillStyle = `rgb(${rgba & 0xff}, ${(rgba >> 8) & 0xff}, ${(rgba >> 16) & 0xff})`;
      context.fillRect(x, y, w, h);
      settle();
    },
    // Shows the picture's pixels (RGBA, rows of width pixels at pixels) in
    // the rectangle x, y, w, h of the canvas. Only the rectangle goes to the
    // canvas (handing it the whole picture with a dirty rectangle costs as
    // much as the whole picture): rows as wide as the canvas lie one after
    // the other in the program's memory and go as they are; a narrower
    // rectangle is gathered into one buffer kept for it. Nothing is made
    // anew for each frame that the collector would have to take back.
    paint(pixels, width, x, y, w, h) {
      const bytes = w * h * 4;
      let rgba;
      if (w === width) {
        rgba = new Uint8ClampedArray(HEAPU8.buffer, pixels + y * width * 4, bytes);
      } else {
        if (!gathered || gathered.length < bytes) gathered = new Uint8ClampedArray(bytes);
        rgba = gathered.subarray(0, bytes);
        const row_bytes = w * 4;
        let from = pixels + (y * width + x) * 4;
        for (let to = 0; to < bytes; to += row_bytes, from += width * 4) {
          rgba.set(HEAPU8.subarray(from, from + row_bytes), to);
        }
      }
      context.putImageData(new ImageData(rgba, w, h), x, y);
      settle();
    },
    // The size the picture is drawn at, in device pixels, written at out
    // (width, height); true once when it changed since last asked.
    view(out) {
      const size = view ? [view[2], view[3]] : [contract.picture_width, contract.picture_height];
      HEAP32[out >> 2] = size[0];
      HEAP32[(out >> 2) + 1] = size[1];
      const changed = view_changed;
      view_changed = false;
      return changed;
    },
    // The frame shown, as text: its 25 rows, and what a player is told of it.
    screen(rows, words) {
      const lines = UTF8ToString(rows).split('\n');
      for (let row = 0; row < text_rows.length; ++row) {
        const line = lines[row] || '';
        if (text_rows[row].textContent !== line) text_rows[row].textContent = line;
      }
      const told = UTF8ToString(words);
      if (told) announce(told);
    },
    // The oldest key, written at out (room for two bytes); its length, 0 for none.
    take_key(out) {
      const key = keys.shift();
      if (!key) return 0;
      HEAPU8.set(key, out);
      return key.length;
    },
    // Ends after milliseconds (never, when negative), or where keys end
    // it, on a key, on the tab being shown or hidden and on a new size of
    // the picture; true when a key is waiting.
    wait(milliseconds, keys_end_it) {
      if (keys_end_it && (keys.length > 0 || view_changed)) return Promise.resolve(keys.length > 0);
      return new Promise((resolve) => {
        let timer = 0;
        const done = () => {
          clearTimeout(timer);
          wake = null;
          resolve(keys.length > 0);
        };
        if (keys_end_it) wake = done;
        if (milliseconds >= 0) timer = setTimeout(done, milliseconds);
      });
    },
    hidden() {
      return document.hidden;
    },
    // The PC speaker: a square wave of hz for seconds at level (of full
    // scale), fading in and out over fade seconds so that it clicks rather
    // than pops. A sleeping speaker is woken first and the sound starts
    // once it runs, whole.
    sound(hz, seconds, level, fade) {
      const audio = speaker.audio;
      if (is_muted() || !audio || hz <= 0 || seconds <= 0) return;
      clearTimeout(speaker.rest_timer);
      if (speaker_awake()) {
        start_sound(hz, seconds, level, fade);
        return;
      }
      const woken = wake_speaker() || Promise.resolve();
      speaker.playing += 1;  // due: no rest meanwhile
      woken.then(() => {
        speaker.playing -= 1;
        if (!is_muted() && audio.state === 'running') start_sound(hz, seconds, level, fade);
        else rest_speaker_later();
      });
    },
    ended(on) {
      ended_line.hidden = !on;
      if (on) announce(ended_line.textContent);
    },
    // For the tests and the benchmark: the speaker's state and how long
    // each waking took.
    speaker_state() {
      return { made: speaker.audio !== null, state: speaker.audio ? speaker.audio.state : 'none',
               resumes: speaker.resumes.slice() };
    },
  };
})();
