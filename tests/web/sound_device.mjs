// A sound card of the test's own for a browser that plays through ALSA,
// with no sound server: the browser's default ALSA device (from an
// ALSA_CONFIG_PATH of the test's own) writes what it plays, as it comes,
// into a named pipe that this module reads at the card's byte rate, so that
// the browser's audio clock runs at the pace of a real card. What was
// played is then read back as sounds: how long each lasts, its pitch and
// its level.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { check, sleep } from './page_driver.mjs';

// The card plays two channels of 32-bit floating-point samples, the form
// the browser's audio graph makes, at one rate that the browser is told
// to use (the card would take any).
export const CARD_RATE = 48000;
const FRAME_BYTES = 2 * 4;

// Two channels exactly (a device that offers any number is refused), the
// samples as they come, into the pipe. ALSA's WAV writer takes no
// floating-point samples, and a converter in between is refused too.
function alsa_config(pipe) {
  return `pcm.!default {
  type multi
  slaves.card {
    pcm { type file slave.pcm { type null } file "${pipe}" format "raw" }
    channels 2
  }
  bindings.0 { slave card channel 0 }
  bindings.1 { slave card channel 1 }
}
`;
}

// A read of the pipe: resolves with the count of bytes read into buffer.
const read_some = (fd, buffer) => new Promise((resolve, reject) => {
  fs.read(fd, buffer, 0, buffer.length, null, (error, count) => (error ? reject(error) : resolve(count)));
});

export class SoundDevice {
  static open() {
    const device = new SoundDevice();
    device.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-sound-'));
    device.pipe = path.join(device.folder, 'card.raw');
    execFileSync('mkfifo', ['-m', '600', device.pipe]);
    device.config = path.join(device.folder, 'asound.conf');
    fs.writeFileSync(device.config, alsa_config(device.pipe));
    // Open for writing too, so that the reads never see an end of file
    // while the browser closes its stream and opens another.
    device.fd = fs.openSync(device.pipe, 'r+');
    device.rate = CARD_RATE;
    device.chunks = [];
    device.stopped = false;
    device.reading = device.read_paced();
    return device;
  }

  // What the browser needs in its environment to play here.
  env() {
    return { ALSA_CONFIG_PATH: this.config };
  }

  // Takes what the browser writes no faster than a card would play it:
  // after each read, waits until the time those bytes take to play is up,
  // from the moment they came or the end of the bytes before, whichever is
  // later (a stream stopped and started again plays from then on).
  async read_paced() {
    const buffer = Buffer.alloc(4096);
    const byte_rate = CARD_RATE * FRAME_BYTES;
    let due = Date.now();
    while (!this.stopped) {
      const count = await read_some(this.fd, buffer);
      if (this.stopped) break;
      this.chunks.push(Buffer.from(buffer.subarray(0, count)));
      due = Math.max(due, Date.now()) + (1000 * count) / byte_rate;
      // A few milliseconds ahead, as a card's buffer is.
      const ahead = due - Date.now() - 20;
      if (ahead > 0) await sleep(ahead);
    }
  }

  // Ends the reading; call it after the browser has closed, since a browser
  // that still plays would wait on the pipe for ever.
  async close() {
    this.stopped = true;
    fs.writeSync(this.fd, Buffer.alloc(8));
    await this.reading;
    fs.closeSync(this.fd);
    fs.rmSync(this.folder, { recursive: true, force: true });
  }

  // The first channel of what was played so far, as numbers of full scale.
  samples() {
    const data = Buffer.concat(this.chunks);
    const samples = new Float64Array(Math.floor(data.length / FRAME_BYTES));
    for (let f = 0; f < samples.length; ++f) {
      samples[f] = data.readFloatLE(f * FRAME_BYTES);
      check(Number.isFinite(samples[f]) && Math.abs(samples[f]) <= 1.5,
        `sample ${f} played is ${samples[f]}: not a floating-point sample of the card's form`);
    }
    return samples;
  }

  // The sounds heard so far, in order: every stretch where the level stays
  // above a hundredth of full scale, joined across gaps shorter than gap
  // seconds (a square wave passes zero at each edge). Each as { seconds,
  // hz (from its zero crossings), peak }.
  sounds(gap = 0.002) {
    const rate = CARD_RATE;
    const samples = this.samples();
    const loud = (v) => Math.abs(v) > 0.01;
    const found = [];
    let f = 0;
    while (f < samples.length) {
      if (!loud(samples[f])) {
        ++f;
        continue;
      }
      const first = f;
      let last = f;
      for (let quiet = 0; f < samples.length && quiet <= gap * rate; ++f) {
        if (loud(samples[f])) {
          last = f;
          quiet = 0;
        } else {
          ++quiet;
        }
      }
      // The pitch from the time between the first zero crossing and the
      // last: two crossings a period.
      const crossings = [];
      let sign = 0;
      let peak = 0;
      for (let i = first; i <= last; ++i) {
        peak = Math.max(peak, Math.abs(samples[i]));
        if (!loud(samples[i])) continue;
        const now = Math.sign(samples[i]);
        if (sign !== 0 && now !== sign) crossings.push(i);
        sign = now;
      }
      const span = crossings.length > 1 ? (crossings.at(-1) - crossings[0]) / rate : 0;
      const hz = span > 0 ? (crossings.length - 1) / 2 / span : 0;
      found.push({ seconds: (last - first + 1) / rate, hz, peak });
      f = last + 1;
    }
    return found;
  }

  // Waits until count sounds have been heard whole (the device has gone
  // on past the last of them), and returns them all.
  async heard(count, what, ms = 15000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const sounds = this.sounds();
      const bytes = this.chunks.reduce((sum, c) => sum + c.length, 0);
      if (sounds.length >= count) {
        // Another tenth of a second played after it, so that it is whole.
        await sleep(150);
        const again = this.sounds();
        const more = this.chunks.reduce((sum, c) => sum + c.length, 0);
        if (more > bytes && again.length >= count &&
            again[count - 1].seconds === sounds[count - 1].seconds) return again;
      }
      check(Date.now() < deadline, `the sound card did not hear ${what}: ` +
        `${JSON.stringify(sounds)} in ${bytes} bytes`);
      await sleep(50);
    }
  }
}
