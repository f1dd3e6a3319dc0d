// A sound card of the test's own for a browser that plays through ALSA,
// with no sound server: the browser's default ALSA device (from an
// ALSA_CONFIG_PATH of the test's own) writes what it plays, as it comes,
// into a named pipe, and a thread of this module takes it from there at a
// real card's pace, so that the browser's audio clock keeps time, and
// hears each sound: how long it lasts, its pitch and its level.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Worker } from 'node:worker_threads';

import { check, sleep } from './page_driver.mjs';

// The card plays two channels of 32-bit floating-point samples, the form
// the browser's audio graph makes, at one rate that the browser is told
// to use (the card would take any).
export const CARD_RATE = 48000;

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

// The card's thread, of its own so that the test's work (reading the
// canvas back) never holds the card up: reads the pipe, and hears in the first channel every
// stretch where the level stays above a hundredth of full scale, joined
// across gaps shorter than 2 ms (a square wave passes zero at each edge).
// Each sound goes to the test once it has ended, as { seconds, hz (from
// the time between its first zero crossing and its last, two a period),
// peak }; and the count of frames heard after every read.
const CARD = `
const { parentPort, workerData } = require('node:worker_threads');
const fs = require('node:fs');
const { pipe, rate, stop } = workerData;
const stopped = new Int32Array(stop);
const FRAME = 8;
const LOUD = 0.01;
const GAP = Math.round(0.002 * rate);
// Opened for writing too, so that the reads never see an end of file
// while the browser closes its stream and opens another.
const fd = fs.openSync(pipe, 'r+');
parentPort.postMessage({ frames: 0 });
const buffer = Buffer.alloc(4096);
let due = Date.now();
let carry = Buffer.alloc(0);
let frames = 0;
let sound = null;
function heard() {
  const span = (sound.last_crossing - sound.first_crossing) / rate;
  parentPort.postMessage({ sound: { seconds: (sound.last - sound.first + 1) / rate,
    hz: span > 0 ? (sound.crossings - 1) / 2 / span : 0, peak: sound.peak } });
  sound = null;
}
while (Atomics.load(stopped, 0) === 0) {
  const count = fs.readSync(fd, buffer);
  if (Atomics.load(stopped, 0) !== 0) break;
  const data = Buffer.concat([carry, buffer.subarray(0, count)]);
  const whole = data.length - (data.length % FRAME);
  for (let at = 0; at < whole; at += FRAME, ++frames) {
    const v = data.readFloatLE(at);
    if (!Number.isFinite(v) || Math.abs(v) > 1.5) {
      parentPort.postMessage({ wrong: 'frame ' + frames + ' is ' + v });
      continue;
    }
    if (Math.abs(v) > LOUD) {
      if (!sound) sound = { first: frames, peak: 0, sign: 0, crossings: 0 };
      sound.last = frames;
      sound.peak = Math.max(sound.peak, Math.abs(v));
      const sign = Math.sign(v);
      if (sound.sign !== 0 && sign !== sound.sign) {
        if (sound.crossings === 0) sound.first_crossing = frames;
        sound.last_crossing = frames;
        sound.crossings += 1;
      }
      sound.sign = sign;
    } else if (sound && frames - sound.last > GAP) {
      heard();
    }
  }
  carry = Buffer.from(data.subarray(whole));
  parentPort.postMessage({ frames });
  // No faster than a card plays: the time these bytes take is up first,
  // counted from when they came or from the end of the bytes before,
  // whichever is later (a stream stopped and started again plays from
  // then on); a few milliseconds ahead, as a card's buffer is.
  due = Math.max(due, Date.now()) + (1000 * count) / (rate * FRAME);
  const ahead = Math.floor(due - Date.now() - 20);
  if (ahead > 0) Atomics.wait(stopped, 0, 0, ahead);
}
fs.closeSync(fd);
`;

export class SoundDevice {
  static async open() {
    const device = new SoundDevice();
    device.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-sound-'));
    device.pipe = path.join(device.folder, 'card.raw');
    execFileSync('mkfifo', ['-m', '600', device.pipe]);
    device.config = path.join(device.folder, 'asound.conf');
    fs.writeFileSync(device.config, alsa_config(device.pipe));
    device.rate = CARD_RATE;
    device.found = [];
    device.frames = 0;
    device.wrong = '';
    device.stop = new SharedArrayBuffer(4);
    device.card = new Worker(CARD, { eval: true,
      workerData: { pipe: device.pipe, rate: CARD_RATE, stop: device.stop } });
    device.ended = new Promise((resolve) => device.card.on('exit', resolve));
    await new Promise((resolve, reject) => {
      device.card.once('message', resolve);
      device.card.once('error', reject);
    });
    device.card.on('message', (message) => {
      if (message.sound) device.found.push(message.sound);
      if (message.frames) device.frames = message.frames;
      if (message.wrong && !device.wrong) device.wrong = message.wrong;
    });
    return device;
  }

  // What the browser needs in its environment to play here.
  env() {
    return { ALSA_CONFIG_PATH: this.config };
  }

  // Ends the card; call it after the browser has closed, since a browser
  // that still plays would wait on the pipe for ever.
  async close() {
    const stopped = new Int32Array(this.stop);
    Atomics.store(stopped, 0, 1);
    Atomics.notify(stopped, 0);
    // A read in progress ends with these bytes.
    const fd = fs.openSync(this.pipe, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
    fs.writeSync(fd, Buffer.alloc(8));
    fs.closeSync(fd);
    await this.ended;
    fs.rmSync(this.folder, { recursive: true, force: true });
  }

  // Waits until count sounds have been heard whole, and returns them all.
  async heard(count, what, ms = 15000) {
    const deadline = Date.now() + ms;
    while (this.found.length < count) {
      check(!this.wrong, `the browser played what is not a floating-point sample: ${this.wrong}`);
      check(Date.now() < deadline, `the sound card did not hear ${what}: ` +
        `${JSON.stringify(this.found)} in ${this.frames} frames`);
      await sleep(50);
    }
    return this.found.slice();
  }
}
