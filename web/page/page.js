// The page around the game: the canvas, the keys, the speaker, the mute
// switch, the end-of-run line and the one wait that every wait of the game
// becomes. Nothing here runs on a timer of its own: the page does work only
// when the game draws, when a key comes, or when the game's own wait ends.
Module.vt = (function () {
  'use strict';
  const picture_width = 360;
  const picture_height = 400;
  const mute_item = 'vexilar-tirven.mute';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const mute_switch = document.getElementById('mute');
  const ended_line = document.getElementById('ended');
  const page_note = document.getElementById('note');

  let image = null;  // the picture's pixels in the program's memory, as an ImageData
  let image_at = 0;
  let keys = [];     // each key as its bytes, oldest first
  let wake = null;   // ends the wait in progress
  let audio = null;
  let scratch = 0;   // the program's memory where a key event's names are written
  let ready = false; // the program runs and can take keys
  let left_alt = false;
  let muted = stored_mute() || new URLSearchParams(location.search).has('mute');

  function stored_mute() {
    try {
      return localStorage.getItem(mute_item) === '1';
    } catch (e) {
      return false;  // storage refused (a private window, a file page)
    }
  }

  function show_mute() {
    mute_switch.textContent = muted ? 'Sound off' : 'Sound on';
    mute_switch.setAttribute('aria-pressed', muted ? 'true' : 'false');
  }

  // The mute switch never takes the focus, so that every key stays the game's.
  mute_switch.addEventListener('mousedown', (event) => event.preventDefault());
  mute_switch.addEventListener('click', () => {
    muted = !muted;
    try {
      localStorage.setItem(mute_item, muted ? '1' : '0');
    } catch (e) {
      // Remembered for this visit only.
    }
    show_mute();
  });
  show_mute();

  // The picture at 4:3, the largest that fits above the note, in whole
  // device pixels, by the window's own rule.
  function place_picture() {
    if (!ready) return;
    const ratio = window.devicePixelRatio || 1;
    const stage = canvas.parentElement.getBoundingClientRect();
    const out = scratch + 128;
    Module._vt_fit_picture(Math.floor(stage.width * ratio), Math.floor(stage.height * ratio), out);
    const [x, y, width, height] = HEAP32.subarray(out >> 2, (out >> 2) + 4);
    canvas.style.left = x / ratio + 'px';
    canvas.style.top = y / ratio + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
  }
  // The page area changes with the window and with the lines under the
  // picture (the end-of-run line): the picture follows both.
  if (window.ResizeObserver) {
    new ResizeObserver(place_picture).observe(canvas.parentElement);
  } else {
    window.addEventListener('resize', place_picture);
  }

  function wake_up() {
    if (wake) {
      const done = wake;
      wake = null;
      done();
    }
  }
  document.addEventListener('visibilitychange', wake_up);

  // Browsers allow sound only after a gesture, and making the audio
  // context at the first beep would hold the page: it starts at the first key.
  function start_audio() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context();
    }
    if (audio.state === 'suspended') audio.resume().catch(() => {});
  }

  function write_ascii(text, at, room) {
    const length = Math.min(text.length, room - 1);
    for (let i = 0; i < length; ++i) HEAPU8[at + i] = text.charCodeAt(i) & 0x7f;
    HEAPU8[at + length] = 0;
  }

  // A key event through the program's key table: what the game gets, and
  // whether the browser may still do its own thing with the key.
  function on_key(event) {
    if (!ready || event.isComposing) return;
    start_audio();
    const letters = Array.from(event.key);
    const character = letters.length === 1 ? letters[0].codePointAt(0) : 0;
    write_ascii(character ? '' : event.key, scratch, 32);
    write_ascii(event.code, scratch + 32, 32);
    if (event.code === 'AltLeft') left_alt = true;
    // Alt is the PC's only as the left Alt key; the right one is the
    // layout's AltGr even where the layout has none.
    const alt_graph = event.getModifierState('AltGraph') || (event.altKey && !left_alt);
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey && left_alt && !alt_graph ? 4 : 0) | (alt_graph ? 8 : 0) |
                      (event.metaKey ? 16 : 0);
    const result = Module._vt_key_of_event(scratch, scratch + 32, character, modifiers,
                                           scratch + 64);
    const length = result & 3;
    if (result & 4) event.preventDefault();
    if (result & 8) toggle_full_screen();
    if (length > 0) {
      keys.push(HEAPU8.slice(scratch + 64, scratch + 64 + length));
      wake_up();
    }
  }
  window.addEventListener('keydown', on_key, true);
  window.addEventListener('keyup', (event) => {
    if (event.code === 'AltLeft') left_alt = false;
  }, true);
  window.addEventListener('blur', () => { left_alt = false; });

  function toggle_full_screen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  Module.onRuntimeInitialized = function () {
    scratch = Module._malloc(256);
    // The layout waits until the program can say where the picture goes.
    ready = true;
    place_picture();
  };

  // Where the program cannot load, say what works: a page opened from the
  // disk cannot fetch its wasm, which only the single-file edition carries.
  function not_started() {
    if (ready) return;
    page_note.textContent = location.protocol === 'file:'
        ? 'This page loads its program from a web server. Serve the folder, or open the single-file edition.'
        : 'The game could not start in this browser.';
  }
  Module.onAbort = not_started;
  if (location.protocol === 'file:' && !Module.single_file) not_started();

  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }

  return {
    // Shows the picture's pixels (RGBA, 360 x 400 at pixels) in the
    // rectangle x, y, width, height of the canvas.
    paint(pixels, x, y, width, height) {
      if (!image || image_at !== pixels || image.data.buffer !== HEAPU8.buffer) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels,
                                                    picture_width * picture_height * 4),
                              picture_width, picture_height);
        image_at = pixels;
      }
      context.putImageData(image, 0, 0, x, y, width, height);
    },
    // The oldest key, written at out (room for two bytes); its length, 0 for none.
    take_key(out) {
      const key = keys.shift();
      if (!key) return 0;
      HEAPU8.set(key, out);
      return key.length;
    },
    // Ends after milliseconds (never, when negative), or where keys end
    // it, on a key and on the tab being shown or hidden; true when a key is
    // waiting.
    wait(milliseconds, keys_end_it) {
      if (keys_end_it && keys.length > 0) return Promise.resolve(true);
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
    // than pops.
    sound(hz, seconds, level, fade) {
      if (muted || !audio || audio.state !== 'running' || hz <= 0 || seconds <= 0) return;
      const start = audio.currentTime;
      const end = start + seconds;
      fade = Math.min(fade, seconds / 4);
      const tone = audio.createOscillator();
      tone.type = 'square';
      tone.frequency.value = hz;
      const gain = audio.createGain();
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(level, start + fade);
      gain.gain.setValueAtTime(level, end - fade);
      gain.gain.linearRampToValueAtTime(0, end);
      tone.connect(gain).connect(audio.destination);
      tone.start(start);
      tone.stop(end);
    },
    ended(on) {
      ended_line.hidden = !on;
    },
  };
})();
