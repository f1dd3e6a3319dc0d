#include "sound/alsa_speaker.hpp"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "console/stop_signals.hpp"
#include "sound/speaker.hpp"

namespace alsa_audio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned wanted_rate = 48000;
// The device's buffer and the blocks it takes sound in: a sound starts
// within a block (about 10 ms) of being written.
constexpr unsigned buffer_microseconds = 50000;
constexpr unsigned period_microseconds = 10000;
// Silence written after every sound, so that two beeps in a row are two.
constexpr double gap_seconds = 0.02;
// How long start-up waits for the device, and a sound for it to open again.
constexpr auto startup_wait = std::chrono::milliseconds(10);
constexpr auto reopen_wait = std::chrono::milliseconds(200);
// A device that takes no block of sound for this long has stopped taking
// sound (a healthy one takes one every 10 ms).
constexpr auto stuck_after = std::chrono::milliseconds(500);
// Sound is written a block at a time, so that a device that stops taking
// it is seen.
constexpr snd_pcm_uframes_t write_block = 480;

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

// Writes the samples whole, getting over an underrun, and marks the time
// in moved after every block the device takes; false when the device fails.
bool write_all(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples,
               std::atomic<Clock::rep>& moved) {
  std::size_t done = 0;
  while (done < samples.size()) {
    const auto count = std::min<std::size_t>(samples.size() - done, write_block);
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, count);
    if (n < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return false;
      continue;
    }
    done += static_cast<std::size_t>(n);
    moved = Clock::now().time_since_epoch().count();
  }
  return true;
}

// Plays out what was written and makes the device ready for the next sound.
bool play_out(snd_pcm_t* pcm) { return snd_pcm_drain(pcm) >= 0 && snd_pcm_prepare(pcm) >= 0; }

}  // namespace

// The device and the thread that drives it. Opening can take a sound
// server a long while and a write waits on the device, so both happen on
// that thread while the game goes on at the PC's pace; a device held open
// while the game is silent would keep it from others, so the thread lets it
// go after close_after without a sound. The state is guarded by lock.
struct Speaker::Device {
  std::mutex lock;
  std::condition_variable changed;
  bool want_open = false;     // a sound waits for the device
  bool opening = false;       // the thread is opening it, without the lock
  snd_pcm_t* pcm = nullptr;   // nullptr while closed
  unsigned rate = 0;
  bool failed = false;
  bool quit = false;
  // The sounds waiting to be written, each with its gap after it.
  std::vector<std::int16_t> pending;
  // The thread is writing or playing out sound, without the lock, and when
  // the device last took some (read without the lock too).
  bool writing = false;
  std::atomic<Clock::rep> moved{0};
  Clock::duration close_after{};
  Clock::time_point last_sound{};
  std::thread worker;

  bool ready() const { return pcm != nullptr || failed; }
  bool stuck(Clock::time_point now) const {
    return writing && now - Clock::time_point(Clock::duration(moved.load())) > stuck_after;
  }

  void work() {
    std::unique_lock<std::mutex> hold(lock);
    while (!quit) {
      if (want_open) {
        want_open = false;
        opening = true;
        hold.unlock();
        unsigned got_rate = 0;
        snd_pcm_t* opened = open_device(got_rate);
        hold.lock();
        opening = false;
        pcm = opened;
        rate = got_rate;
        failed = opened == nullptr;
        last_sound = Clock::now();
        changed.notify_all();
      } else if (pcm != nullptr && !failed && !pending.empty()) {
        std::vector<std::int16_t> samples;
        samples.swap(pending);
        writing = true;
        snd_pcm_t* device = pcm;
        hold.unlock();
        bool ok = write_all(device, samples, moved);
        hold.lock();
        // The next sound follows straight on; the last one is played out.
        if (ok && pending.empty()) {
          hold.unlock();
          ok = play_out(device);
          hold.lock();
        }
        writing = !pending.empty() && ok;
        if (!ok) failed = true;
        last_sound = Clock::now();
        changed.notify_all();
      } else if (pcm != nullptr && (failed || Clock::now() >= last_sound + close_after)) {
        snd_pcm_t* closing = pcm;
        pcm = nullptr;
        hold.unlock();
        snd_pcm_close(closing);
        hold.lock();
        changed.notify_all();
      } else if (pcm != nullptr) {
        changed.wait_until(hold, last_sound + close_after);
      } else {
        changed.wait(hold);
      }
    }
    if (pcm != nullptr) snd_pcm_close(pcm);
    pcm = nullptr;
  }

  // Hands the sound and a gap after it to the thread and waits until its
  // time is up by the clock, counted from the call: a device that had to
  // open first plays it whole a little later, but the game goes on at the
  // PC's pace. False if the device failed or is not taking sound.
  bool play(double hz, double duration, std::unique_lock<std::mutex>& hold) {
    const auto start = Clock::now();
    const auto until = start + seconds(duration);
    if (pcm == nullptr && !failed) {
      if (!opening) want_open = true;
      changed.notify_all();
      changed.wait_for(hold, reopen_wait, [this] { return ready(); });
      // Not ready in time: this sound falls back, a later one will find it.
      if (pcm == nullptr) return false;
    }
    if (failed || stuck(Clock::now())) return false;
    std::vector<std::int16_t> samples = square_wave(hz, duration, static_cast<int>(rate));
    const auto gap = static_cast<std::size_t>(gap_seconds * rate + 0.5);
    pending.insert(pending.end(), samples.begin(), samples.end());
    pending.insert(pending.end(), gap, 0);
    if (!writing) moved = Clock::now().time_since_epoch().count();
    writing = true;
    changed.notify_all();
    changed.wait_until(hold, until, [this] { return failed; });
    last_sound = Clock::now();
    return !failed;
  }
};

Speaker::Speaker(double close_after_idle) {
  if (sound_belongs_elsewhere()) return;
  auto device = std::make_shared<Device>();
  Device& d = *device;
  d.close_after = seconds(close_after_idle);
  d.want_open = true;
  // The thread takes no signal a player sends: Ctrl-C and a resize must
  // wake the game's own wait, not land here. A crash is still reported
  // where it happens.
  sigset_t quiet{};
  sigset_t before{};
  sigfillset(&quiet);
  for (const int crash : crash_signals) sigdelset(&quiet, crash);
  pthread_sigmask(SIG_SETMASK, &quiet, &before);
  try {
    d.worker = std::thread([keep = device] { keep->work(); });
  } catch (const std::system_error&) {
    // No thread can be made (no memory, or the player's process limit):
    // the game plays on without the speaker.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  device_ = std::move(device);
  std::unique_lock<std::mutex> hold(d.lock);
  d.changed.wait_for(hold, startup_wait, [&d] { return d.ready(); });
}

Speaker::~Speaker() {
  if (!device_) return;
  Device& d = *device_;
  bool busy = false;
  {
    std::unique_lock<std::mutex> hold(d.lock);
    // The last sound plays out first, unless the device has stopped taking it.
    while (d.writing && !d.stuck(Clock::now())) {
      d.changed.wait_for(hold, std::chrono::milliseconds(20));
    }
    d.quit = true;
    busy = d.writing || d.opening;
  }
  d.changed.notify_all();
  // A device still opening or stuck in a write is left to the thread; the
  // program does not wait for it.
  if (busy) {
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
  return device_->failed ? 0 : static_cast<int>(device_->rate);
}

bool Speaker::device_open() const {
  if (!device_) return false;
  std::lock_guard<std::mutex> hold(device_->lock);
  return device_->pcm != nullptr;
}

bool Speaker::play(double hz, double duration) {
  if (!device_) return false;
  std::unique_lock<std::mutex> hold(device_->lock);
  return device_->play(hz, duration, hold);
}

}  // namespace alsa_audio
