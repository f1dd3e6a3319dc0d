#include "sound/alsa_speaker.hpp"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "console/stop_signals.hpp"
#include "sound/square_wave.hpp"

namespace alsa_audio {

namespace {

// Times are nanoseconds of the monotonic clock.
using Nanoseconds = std::int64_t;
constexpr Nanoseconds per_second = 1'000'000'000;
constexpr Nanoseconds per_millisecond = 1'000'000;

constexpr unsigned wanted_rate = 48000;
// The device's buffer and the blocks it takes sound in: a sound starts
// within a block (about 10 ms) of being written.
constexpr unsigned buffer_microseconds = 50000;
constexpr unsigned period_microseconds = 10000;
// Sound is written a block at a time, so that a device that stops taking
// it is seen.
constexpr std::size_t write_block = 480;
// Silence written after every sound, so that two beeps in a row are two.
constexpr double gap_seconds = 0.02;
// How long start-up waits for the device, and a sound for it to open again.
constexpr Nanoseconds startup_wait = 10 * per_millisecond;
constexpr Nanoseconds reopen_wait = 200 * per_millisecond;
// A device that takes no block of sound for this long has stopped taking
// sound (a healthy one takes one every 10 ms).
constexpr Nanoseconds stuck_after = 500 * per_millisecond;
// Sounds waiting for the device at most; more fall back.
constexpr int most_waiting = 8;

Nanoseconds now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<Nanoseconds>(t.tv_sec) * per_second + t.tv_nsec;
}

Nanoseconds nanoseconds(double seconds) {
  return static_cast<Nanoseconds>(seconds * static_cast<double>(per_second));
}

timespec as_timespec(Nanoseconds t) {
  return {static_cast<time_t>(t / per_second), static_cast<long>(t % per_second)};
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

// Sets the device up for mono 16-bit sound near wanted_rate, starting as
// soon as one block is written; the rate it took goes to got_rate.
bool set_up(snd_pcm_t* pcm, unsigned& got_rate) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = wanted_rate;
  unsigned buffer_time = buffer_microseconds;
  unsigned period_time = period_microseconds;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0) {
    return false;
  }
  // The device may keep its own sizes: only the rate and format matter.
  snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_time, nullptr);
  snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_time, nullptr);
  if (snd_pcm_hw_params(pcm, hw) < 0) return false;

  snd_pcm_uframes_t period = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, std::max<snd_pcm_uframes_t>(period, 1)) < 0 ||
      snd_pcm_sw_params(pcm, sw) < 0) {
    return false;
  }
  got_rate = rate;
  return snd_pcm_prepare(pcm) >= 0;
}

// Opens ALSA's default device, prepared for the first sound; nullptr when
// there is none. Opened without blocking, so that a device another program
// holds fails at once instead of holding the thread; written to with
// blocking writes.
snd_pcm_t* open_device(unsigned& got_rate) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (snd_pcm_nonblock(pcm, 0) < 0 || !set_up(pcm, got_rate)) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

// Plays out what was written and makes the device ready for the next sound.
bool play_out(snd_pcm_t* pcm) { return snd_pcm_drain(pcm) >= 0 && snd_pcm_prepare(pcm) >= 0; }

struct Sound {
  double hz = 0;
  double seconds = 0;
};

}  // namespace

// The device and the thread that drives it. Opening can take a sound
// server a long while and a write waits on the device, so both happen on
// that thread while the game goes on at the PC's pace; a device held open
// while the game is silent would keep it from others, so the thread lets it
// go after close_after without a sound. The state is guarded by lock.
struct Speaker::Device {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed{};  // on the monotonic clock
  bool want_open = false;    // a sound waits for the device
  bool opening = false;      // the thread is opening it, without the lock
  snd_pcm_t* pcm = nullptr;  // nullptr while closed
  unsigned rate = 0;
  bool failed = false;
  bool quit = false;
  // The speaker is gone and left the device to the thread, which frees it.
  bool abandoned = false;
  // The sounds waiting to be written, in the order played.
  Sound waiting[most_waiting];
  int first_waiting = 0;
  int count_waiting = 0;
  // The thread is writing or playing out sound, without the lock, and when
  // the device last took some (read without the lock too).
  bool writing = false;
  std::atomic<Nanoseconds> moved{0};
  Nanoseconds close_after = 0;
  Nanoseconds last_sound = 0;
  pthread_t worker{};

  bool ready() const { return pcm != nullptr || failed; }
  bool stuck(Nanoseconds at) const { return writing && at - moved.load() > stuck_after; }

  // Waits for a change until the time given; false once it has passed.
  bool wait_until(Nanoseconds until) {
    const timespec at = as_timespec(until);
    return pthread_cond_timedwait(&changed, &lock, &at) == 0;
  }
  void notify() { pthread_cond_broadcast(&changed); }

  // Writes one sound and the gap after it a block at a time, marking when
  // the device took each; false when the device fails.
  bool write_sound(snd_pcm_t* device, const Sound& sound, unsigned sound_rate) {
    const auto rate_now = static_cast<int>(sound_rate);
    const std::size_t length =
        square_wave_length(sound.seconds, rate_now) + square_wave_length(gap_seconds, rate_now);
    std::int16_t block[write_block];
    for (std::size_t done = 0; done < length;) {
      const std::size_t count = std::min(length - done, write_block);
      square_wave_part(sound.hz, sound.seconds, rate_now, done, block, count);
      std::size_t written = 0;
      while (written < count) {
        const snd_pcm_sframes_t n = snd_pcm_writei(device, block + written, count - written);
        if (n < 0) {
          if (snd_pcm_recover(device, static_cast<int>(n), 1) < 0) return false;
          continue;
        }
        written += static_cast<std::size_t>(n);
        moved = now();
      }
      done += count;
    }
    return true;
  }

  void work() {
    pthread_mutex_lock(&lock);
    while (!quit) {
      if (want_open) {
        want_open = false;
        opening = true;
        pthread_mutex_unlock(&lock);
        unsigned got_rate = 0;
        snd_pcm_t* opened = open_device(got_rate);
        pthread_mutex_lock(&lock);
        opening = false;
        pcm = opened;
        rate = got_rate;
        failed = opened == nullptr;
        last_sound = now();
        notify();
      } else if (pcm != nullptr && !failed && count_waiting > 0) {
        const Sound sound = waiting[first_waiting];
        first_waiting = (first_waiting + 1) % most_waiting;
        --count_waiting;
        writing = true;
        snd_pcm_t* device = pcm;
        const unsigned device_rate = rate;
        pthread_mutex_unlock(&lock);
        bool ok = write_sound(device, sound, device_rate);
        pthread_mutex_lock(&lock);
        // The next sound follows straight on; the last one is played out.
        if (ok && count_waiting == 0) {
          pthread_mutex_unlock(&lock);
          ok = play_out(device);
          pthread_mutex_lock(&lock);
        }
        writing = count_waiting > 0 && ok;
        if (!ok) failed = true;
        last_sound = now();
        notify();
      } else if (pcm != nullptr && (failed || now() >= last_sound + close_after)) {
        snd_pcm_t* closing = pcm;
        pcm = nullptr;
        pthread_mutex_unlock(&lock);
        snd_pcm_close(closing);
        pthread_mutex_lock(&lock);
        notify();
      } else if (pcm != nullptr) {
        wait_until(last_sound + close_after);
      } else {
        pthread_cond_wait(&changed, &lock);
      }
    }
    if (pcm != nullptr) snd_pcm_close(pcm);
    pcm = nullptr;
    const bool free_device = abandoned;
    pthread_mutex_unlock(&lock);
    if (free_device) destroy(this);
  }

  // Hands the sound to the thread and waits until its time is up by the
  // clock, counted from when it was due (late before the call): a device
  // that had to open first plays it whole a little later, but the game goes
  // on at the PC's pace. False if the device failed or is not taking sound.
  bool play(double hz, double duration, double late) {
    const Nanoseconds until = now() + nanoseconds(duration - late);
    if (pcm == nullptr && !failed) {
      if (!opening) want_open = true;
      notify();
      const Nanoseconds give_up = now() + reopen_wait;
      while (!ready() && now() < give_up) wait_until(give_up);
      // Not ready in time: this sound falls back, a later one will find it.
      if (pcm == nullptr) return false;
    }
    if (failed || stuck(now()) || count_waiting == most_waiting) return false;
    waiting[(first_waiting + count_waiting) % most_waiting] = {hz, duration};
    ++count_waiting;
    if (!writing) moved = now();
    writing = true;
    notify();
    while (!failed && now() < until) wait_until(until);
    last_sound = now();
    return !failed;
  }

  // A device in memory of its own, or nullptr when there is none: the
  // module does without the C++ run-time library's allocation.
  static Device* make() {
    void* memory = std::malloc(sizeof(Device));
    if (memory == nullptr) return nullptr;
    auto* device = new (memory) Device;
    pthread_condattr_t monotonic{};
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&device->changed, &monotonic);
    pthread_condattr_destroy(&monotonic);
    return device;
  }
  static void destroy(Device* device) {
    pthread_cond_destroy(&device->changed);
    pthread_mutex_destroy(&device->lock);
    device->~Device();
    std::free(device);
  }
};

namespace {

extern "C" void* run_speaker_thread(void* device) {
  static_cast<Speaker::Device*>(device)->work();
  return nullptr;
}

}  // namespace

Speaker::Speaker(double close_after_idle) {
  if (sound_belongs_elsewhere()) return;
  Device* d = Device::make();
  if (d == nullptr) return;
  d->close_after = nanoseconds(close_after_idle);
  d->want_open = true;
  // The thread takes no signal a player sends: Ctrl-C and a resize must
  // wake the game's own wait, not land here. A crash is still reported
  // where it happens.
  sigset_t quiet{};
  sigset_t before{};
  sigfillset(&quiet);
  for (const int crash : crash_signals) sigdelset(&quiet, crash);
  pthread_sigmask(SIG_SETMASK, &quiet, &before);
  const int started = pthread_create(&d->worker, nullptr, run_speaker_thread, d);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (started != 0) {
    // No thread can be made (no memory, or the player's process limit):
    // the game plays on without the speaker.
    Device::destroy(d);
    return;
  }
  device_ = d;
  pthread_mutex_lock(&d->lock);
  const Nanoseconds give_up = now() + startup_wait;
  while (!d->ready() && now() < give_up) d->wait_until(give_up);
  pthread_mutex_unlock(&d->lock);
}

Speaker::~Speaker() {
  if (device_ == nullptr) return;
  Device& d = *device_;
  pthread_mutex_lock(&d.lock);
  // The last sound plays out first, unless the device has stopped taking it.
  while (d.writing && !d.stuck(now())) d.wait_until(now() + 20 * per_millisecond);
  d.quit = true;
  // A device still opening or stuck in a write is left to the thread; the
  // program does not wait for it.
  const bool busy = d.writing || d.opening;
  d.abandoned = busy;
  // Once the lock is let go an abandoned device may be freed at any moment.
  const pthread_t worker = d.worker;
  d.notify();
  pthread_mutex_unlock(&d.lock);
  if (busy) {
    pthread_detach(worker);
  } else {
    pthread_join(worker, nullptr);
    Device::destroy(&d);
  }
}

bool Speaker::available() const {
  if (device_ == nullptr) return false;
  pthread_mutex_lock(&device_->lock);
  const bool is = !device_->failed;
  pthread_mutex_unlock(&device_->lock);
  return is;
}

int Speaker::sample_rate() const {
  if (device_ == nullptr) return 0;
  pthread_mutex_lock(&device_->lock);
  const int rate = device_->failed ? 0 : static_cast<int>(device_->rate);
  pthread_mutex_unlock(&device_->lock);
  return rate;
}

bool Speaker::device_open() const {
  if (device_ == nullptr) return false;
  pthread_mutex_lock(&device_->lock);
  const bool open = device_->pcm != nullptr;
  pthread_mutex_unlock(&device_->lock);
  return open;
}

bool Speaker::play(double hz, double duration, double late) {
  if (device_ == nullptr) return false;
  pthread_mutex_lock(&device_->lock);
  const bool played = device_->play(hz, duration, late);
  pthread_mutex_unlock(&device_->lock);
  return played;
}

}  // namespace alsa_audio
