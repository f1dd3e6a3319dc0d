// Figures of the speaker on this machine's audio: the start-up time the
// device adds, the delay from play() to the device taking the first block
// (with the device open, and after it was let go), and the CPU used while
// the game is silent.
//
// Build and run from the worktree, beside the speaker module it loads (the
// start-up it reports includes loading the module and its audio library):
//   g++ -std=c++20 -O2 -I. -DVT_SPEAKER_MODULE bench/speaker_figures.cpp sound/speaker_loader.cpp
//       console/module_loader.cpp $(pkg-config --cflags --libs sdl2) -o build/speaker_figures
//   build/speaker_figures [seconds of silence to measure]
// SDL_AUDIODRIVER picks the driver as it does for the game, e.g.
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null build/speaker_figures
// (the disk driver takes a block every 11 ms, as a sound card does).
#include <SDL.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "sound/speaker.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto us =
      (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
  return static_cast<double>(us) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const auto opened = Clock::now();
  Speaker speaker;
  const double open_ms = ms_since(opened);
  // Opening goes on after start-up when it takes longer than start-up waits.
  while (speaker.available() && !speaker.device_open() && ms_since(opened) < 5000) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ready_ms = ms_since(opened);
  std::printf("driver %s, device %s, start-up waited %.2f ms, device ready after %.2f ms\n",
              SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "none",
              speaker.device_open() ? "open" : "none", open_ms, ready_ms);
  if (!speaker.device_open()) return 0;

  // The speaker's device is the first SDL opens: id 2 (1 is SDL's legacy id),
  // and it gets the same id back when it is opened again.
  const SDL_AudioDeviceID id = 2;
  // How long from play() until the device takes the first block of the sound.
  auto click_delay = [&](double pause_seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(pause_seconds));
    std::atomic<bool> started{false};
    Clock::time_point call;
    double delay = -1;
    std::thread watch([&] {
      while (!started) std::this_thread::yield();
      Uint32 most = 0;
      while (ms_since(call) < 2000) {
        const Uint32 left = SDL_GetQueuedAudioSize(id);
        if (left > most) most = left;
        if (most > 0 && left < most) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      delay = ms_since(call);
    });
    call = Clock::now();
    started = true;
    const bool played = speaker.play(800, 1 / 18.2);
    watch.join();
    return played ? delay : -1;
  };
  auto report = [&](const char* what, int plays, double pause_low, double pause_span) {
    double worst = 0, sum = 0;
    for (int i = 0; i < plays; ++i) {
      // A random point of the device's cycle, as a key press falls.
      const double delay = click_delay(pause_low + pause_span * std::rand() / RAND_MAX);
      if (delay < 0) {
        std::printf("%s: the device failed\n", what);
        std::exit(1);
      }
      worst = std::max(worst, delay);
      sum += delay;
    }
    std::printf("%s: play() to first block taken: mean %.2f ms, worst %.2f ms over %d clicks\n",
                what, sum / plays, worst, plays);
  };
  report("device open", 30, 0.05, 0.03);
  report("device let go (reopened)", 4, 2.2, 0.1);

  while (speaker.device_open()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double cpu_before = cpu_ms();
  const auto idle_from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
  const double wall = ms_since(idle_from);
  const double cpu = cpu_ms() - cpu_before;
  std::printf("silent for %.1f s: %.2f ms CPU (%.3f %%)\n", wall / 1e3, cpu, 100 * cpu / wall);
}
