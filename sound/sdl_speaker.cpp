#include "sound/sdl_speaker.hpp"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "console/stop_signals.hpp"
#include "sound/speaker.hpp"

namespace sdl_audio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int wanted_rate = 48000;
// The device takes sound in blocks of this many samples (about 11 ms): the
// longest a sound waits before it starts.
constexpr Uint16 block_samples = 512;
// Silence queued after every sound, so that two beeps in a row are two.
constexpr double gap_seconds = 0.02;
// How long start-up waits for the device, and a sound for it to open again.
constexpr auto startup_wait = std::chrono::milliseconds(10);
constexpr auto reopen_wait = std::chrono::milliseconds(200);
// A device that takes nothing from the queue for this long is stuck (a
// healthy one takes a block every 11 ms).
constexpr auto stuck_after = std::chrono::milliseconds(500);

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Over SSH the speaker would sound on the other machine, not the player's.
// An empty value counts as unset, so a player who forwards audio can clear them.
bool sound_belongs_elsewhere() {
  for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

// SDL's audio and the thread that opens and closes it. Opening can take a
// sound server anything up to half a minute, so it happens on that thread
// while the game goes on. An open device is fed silence block after block,
// paused or not, and SDL's own device watch wakes ten times a second while
// its audio is up, so the thread shuts both down when the game falls silent.
// The state is guarded by lock.
struct Speaker::Device {
  std::mutex lock;
  std::condition_variable changed;
  bool want_open = false;    // a sound waits for the device
  bool opening = false;      // the thread is opening it, without the lock
  bool sdl_up = false;       // SDL's audio subsystem is initialised
  SDL_AudioDeviceID id = 0;  // 0 while closed
  int rate = 0;
  bool failed = false;
  // The device stopped taking sound. SDL cannot close it without waiting on
  // it, so it is left open, with a block of silence queued: once that is
  // gone the device is taking sound again.
  bool stuck = false;
  bool quit = false;
  Clock::duration close_after{};
  Clock::time_point last_sound{};
  std::thread worker;
  // What the device had still to take when last looked at, and when it last
  // took some.
  Uint32 queue_seen = 0;
  Clock::time_point queue_moved{};

  bool ready() const { return id != 0 || failed; }

  // Starts SDL's audio and opens the device; 0 when there is none. Called
  // without the lock: it touches nothing but SDL and what it returns.
  static SDL_AudioDeviceID open_device(bool& up, int& got_rate) {
    // Left to itself SDL would turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the game would no longer stop (and restore the terminal).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "VEXILAR TIRVEN");
    up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!up) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = wanted_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = block_samples;
    SDL_AudioSpec got{};
    const SDL_AudioDeviceID opened =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (opened == 0) return 0;
    got_rate = got.freq;
    SDL_PauseAudioDevice(opened, 0);
    return opened;
  }

  // Closes a device and shuts SDL's audio down. SDL can take a tenth of a
  // second over it, so the thread does it, without the lock. A sound still
  // on its way to the speaker plays out first, while the device takes it.
  static void shut_down(SDL_AudioDeviceID device) {
    if (device != 0) {
      Uint32 last_left = SDL_GetQueuedAudioSize(device);
      auto moved = Clock::now();
      while (last_left > 0 && Clock::now() - moved < stuck_after &&
             SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const Uint32 left = SDL_GetQueuedAudioSize(device);
        if (left != last_left) moved = Clock::now();
        last_left = left;
      }
      SDL_CloseAudioDevice(device);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void work() {
    std::unique_lock<std::mutex> hold(lock);
    while (!quit) {
      if (want_open) {
        want_open = false;
        opening = true;
        hold.unlock();
        bool up = false;
        int got_rate = 0;
        const SDL_AudioDeviceID opened = open_device(up, got_rate);
        hold.lock();
        opening = false;
        sdl_up = up;
        id = opened;
        rate = got_rate;
        failed = opened == 0;
        last_sound = Clock::now();
        changed.notify_all();
      } else if (sdl_up && !stuck && (failed || Clock::now() >= last_sound + close_after)) {
        const SDL_AudioDeviceID closing = id;
        id = 0;
        hold.unlock();
        shut_down(closing);
        hold.lock();
        sdl_up = false;
        changed.notify_all();
      } else if (sdl_up && !stuck) {
        changed.wait_until(hold, last_sound + close_after);
      } else {
        changed.wait(hold);
      }
    }
    if (sdl_up && !stuck) shut_down(id);
  }

  // Queues the sound and a gap after it, and waits until its time is up by
  // the clock: the device plays it out whole a little later, by as much as
  // it buffers, but the game goes on at the PC's pace. False if the device
  // failed or stopped taking anything.
  bool play(double hz, double duration) {
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) return false;
    const auto until = Clock::now() + seconds(duration);
    // What the device has not taken yet may be the end of the last sound:
    // a device that took none of it for a while has stopped.
    if (!taking_sound()) return stop_feeding();

    std::vector<std::int16_t> samples = square_wave(hz, duration, rate);
    const auto gap = static_cast<std::size_t>(std::lround(gap_seconds * rate));
    samples.resize(samples.size() + gap, 0);
    const auto bytes = static_cast<Uint32>(samples.size() * sizeof(std::int16_t));
    if (SDL_QueueAudio(id, samples.data(), bytes) != 0) return false;
    queue_seen += bytes;

    for (;;) {
      const auto now = Clock::now();
      if (now >= until) return true;
      if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) return false;
      if (!taking_sound()) return stop_feeding();
      std::this_thread::sleep_for(
          std::min<Clock::duration>(until - now, std::chrono::milliseconds(50)));
    }
  }

  // Whether the device takes what is queued: it has nothing waiting, or it
  // took some within the last stuck_after (a healthy one takes a block
  // every 11 ms). The watch runs from sound to sound, since a click is
  // shorter than that.
  bool taking_sound() {
    const Uint32 left = SDL_GetQueuedAudioSize(id);
    const auto now = Clock::now();
    if (left == 0 || left != queue_seen) {
      queue_seen = left;
      queue_moved = now;
      return true;
    }
    return now - queue_moved <= stuck_after;
  }

  // The device stopped taking sound: what waits is dropped, and a block of
  // silence queued, whose going shows the device is back.
  bool stop_feeding() {
    stuck = true;
    SDL_ClearQueuedAudio(id);
    const std::vector<std::int16_t> probe(block_samples, 0);
    SDL_QueueAudio(id, probe.data(), static_cast<Uint32>(probe.size() * sizeof(std::int16_t)));
    return false;
  }
};

Speaker::Speaker(double close_after_idle) {
  if (sound_belongs_elsewhere()) return;
  device_ = std::make_shared<Device>();
  Device& d = *device_;
  d.close_after = seconds(close_after_idle);
  d.want_open = true;
  // The thread, and the audio threads SDL starts from it, take no signal a
  // player sends: Ctrl-C and a resize must wake the game's own wait, not
  // land here. A crash is still reported where it happens.
  sigset_t quiet{};
  sigset_t before{};
  sigfillset(&quiet);
  for (const int crash : crash_signals) sigdelset(&quiet, crash);
  pthread_sigmask(SIG_SETMASK, &quiet, &before);
  d.worker = std::thread([keep = device_] { keep->work(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  std::unique_lock<std::mutex> hold(d.lock);
  d.changed.wait_for(hold, startup_wait, [&d] { return d.ready(); });
}

Speaker::~Speaker() {
  if (!device_) return;
  Device& d = *device_;
  bool opening = false;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.quit = true;
    opening = d.opening;
  }
  d.changed.notify_all();
  // A device still opening is left to the thread, which closes it when it
  // opens; the program does not wait for it to end.
  if (opening) {
    d.worker.detach();
  } else {
    d.worker.join();
  }
}

bool Speaker::available() const {
  if (!device_) return false;
  std::lock_guard<std::mutex> hold(device_->lock);
  return !device_->failed;
}

int Speaker::sample_rate() const {
  if (!device_) return 0;
  std::lock_guard<std::mutex> hold(device_->lock);
  return device_->failed ? 0 : device_->rate;
}

bool Speaker::device_open() const {
  if (!device_) return false;
  std::lock_guard<std::mutex> hold(device_->lock);
  return device_->id != 0;
}

bool Speaker::play(double hz, double duration) {
  if (!device_) return false;
  Device& d = *device_;
  std::unique_lock<std::mutex> hold(d.lock);
  if (d.id == 0 && !d.failed) {
    if (!d.opening) d.want_open = true;
    d.changed.notify_all();
    d.changed.wait_for(hold, reopen_wait, [&d] { return d.ready(); });
    // Not ready in time: this sound falls back, a later one will find it.
    if (d.id == 0) return false;
  }
  if (d.failed) return false;
  if (d.stuck) {
    if (SDL_GetQueuedAudioSize(d.id) != 0) return false;
    d.stuck = false;  // the silence was taken: the device is back
  }
  const bool played = d.play(hz, duration);
  d.last_sound = Clock::now();
  if (!played && !d.stuck) d.failed = true;
  d.changed.notify_all();
  return played;
}

}  // namespace sdl_audio
