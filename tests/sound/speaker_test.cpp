// The speaker: the square waves it synthesises, checked on their samples, and
// the ALSA device it plays them on, checked through ALSA's file plugin in
// front of its null device, whose file holds exactly what the device was
// given. A configuration of the test's own stands in for the machine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/stderr_log.hpp"
#include "sound/speaker.hpp"
#include "sound/speaker_device.hpp"

namespace {

using Samples = std::vector<std::int16_t>;

constexpr double tick_seconds = 1 / 18.2;

// Where the wave crosses zero, in samples, between samples of opposite sign
// (zeros in between skipped), placed by linear interpolation.
std::vector<double> zero_crossings(const Samples& s, std::size_t from = 0, std::size_t to = 0) {
  if (to == 0) to = s.size();
  std::vector<double> crossings;
  std::optional<std::size_t> last;  // the last non-zero sample
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] == 0) continue;
    if (last && (s[*last] > 0) != (s[i] > 0)) {
      const double a = s[*last];
      const double b = s[i];
      crossings.push_back(static_cast<double>(*last) +
                          static_cast<double>(i - *last) * a / (a - b));
    }
    last = i;
  }
  return crossings;
}

// The pitch in hertz from the zero crossings: two to a cycle.
double frequency(const std::vector<double>& crossings, int rate) {
  if (crossings.size() < 3) return 0;
  const double cycles = static_cast<double>(crossings.size() - 1) / 2;
  return cycles * rate / (crossings.back() - crossings.front());
}

int peak(const Samples& s, std::size_t from, std::size_t to) {
  int most = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i) most = std::max(most, std::abs(s[i]));
  return most;
}

std::size_t at_seconds(double seconds, int rate) {
  return static_cast<std::size_t>(std::lround(seconds * rate));
}

TEST(SquareWave, HasThePitchLengthAndOnePhaseOfTheToneAskedFor) {
  const struct {
    double hz;
    double ticks;
    int rate;
  } cases[] = {
      {50, 20, 48000},    {50, 20, 44100},  // the low tone of a lost game
      {200, 1, 48000},    {200, 1, 44100},  // a click of one tick
      {800, 4.55, 48000}, {800, 1, 22050},  // a beep, and a click at a low rate
      {733, 3, 48000},                      // edges that fall between samples
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz, " + std::to_string(c.ticks) + " ticks at " +
                 std::to_string(c.rate));
    const double seconds = c.ticks * tick_seconds;
    const Samples wave = square_wave(c.hz, seconds, c.rate);
    EXPECT_NEAR(static_cast<double>(wave.size()), seconds * c.rate, 1.0);

    const std::vector<double> crossings = zero_crossings(wave);
    EXPECT_NEAR(frequency(crossings, c.rate), c.hz, c.hz * 0.01);
    // One phase from start to end: every crossing sits on the same lattice of
    // half cycles (to within the quarter sample that interpolation costs).
    const double half = c.rate / c.hz / 2;
    for (double x : crossings) {
      const double k = std::round((x - crossings.front()) / half);
      if (std::abs(x - (crossings.front() + k * half)) > 0.25) {
        ADD_FAILURE() << "the phase slips at sample " << x;
        break;
      }
    }
  }
}

TEST(SquareWave, HoldsAQuarterOfFullScaleAndFadesInAndOutOverAFewMilliseconds) {
  const struct {
    double hz;
    double seconds;
  } cases[] = {{800, tick_seconds}, {50, 20 * tick_seconds}, {200, 0.25}};
  const int rate = 48000;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz for " + std::to_string(c.seconds) + " s");
    const Samples wave = square_wave(c.hz, c.seconds, rate);
    const std::size_t n = wave.size();
    EXPECT_EQ(peak(wave, 0, n), square_wave_level);
    EXPECT_NEAR(square_wave_level, 32768.0 / 4, 32768.0 / 16);

    // No step at either end: the first and last samples are all but silent,
    // and the level is only reached after 2 ms and by 5 ms.
    EXPECT_LT(std::abs(wave.front()), square_wave_level / 100);
    EXPECT_LT(std::abs(wave.back()), square_wave_level / 100);
    const std::size_t ms2 = at_seconds(0.002, rate);
    const std::size_t ms5 = at_seconds(0.005, rate);
    const std::size_t ms12 = at_seconds(0.012, rate);
    EXPECT_LT(peak(wave, 0, ms2), square_wave_level);
    EXPECT_LT(peak(wave, n - ms2, n), square_wave_level);
    EXPECT_EQ(peak(wave, ms5, ms12), square_wave_level);
    EXPECT_EQ(peak(wave, n - ms12, n - ms5), square_wave_level);
    // Past the fades the level stays put: these edges fall on sample
    // boundaries, so every sample there is at full level.
    for (std::size_t i = ms5; i < n - ms5; ++i) {
      if (std::abs(wave[i]) != square_wave_level) {
        ADD_FAILURE() << "level " << wave[i] << " at sample " << i;
        break;
      }
    }
  }
}

TEST(SquareWave, NoPitchIsSilenceOfTheSameLengthAndNoLengthIsNothing) {
  EXPECT_EQ(square_wave(0, 0.5, 48000), Samples(24000, 0));
  EXPECT_EQ(square_wave(30000, 0.5, 48000), Samples(24000, 0));  // above what 48 kHz carries
  EXPECT_TRUE(square_wave(800, 0, 48000).empty());
  EXPECT_TRUE(square_wave(800, -1, 48000).empty());
  EXPECT_TRUE(square_wave(800, 1, 0).empty());
}
// Sets environment variables for one test and puts them back afterwards,
// and gives the speaker an ALSA configuration of the test's own; the
// speaker reads them when it opens. SSH is cleared unless a test sets it.
class SpeakerEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) unset(name);
    // In memory where there is some: a file on a busy disk would look like
    // a stalled device.
    const std::filesystem::path shm = "/dev/shm";
    const auto dir =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    const std::string stem = "vt-speaker-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    file_ = dir / (stem + ".raw");
    config_ = dir / (stem + ".conf");
    std::filesystem::remove(file_);
    set("ALSA_CONFIG_PATH", config_.string());
  }
  void TearDown() override {
    // Put back in reverse order, so a variable set twice ends as it began.
    std::for_each(saved_.rbegin(), saved_.rend(), [](const auto& saved) {
      if (saved.second) {
        ::setenv(saved.first.c_str(), saved.second->c_str(), 1);
      } else {
        ::unsetenv(saved.first.c_str());
      }
    });
    std::filesystem::remove(file_);
    std::filesystem::remove(config_);
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }
  // The default device writes what it is given to a file (or a pipe), and
  // throws it away at once: faster than real time.
  void use_file_device(const std::string& file) {
    std::ofstream(config_) << "pcm.!default { type file slave.pcm { type null } file \"" << file
                           << "\" format \"raw\" }\n";
  }
  // No default device at all, as on a machine without a sound card.
  void use_no_device() { std::ofstream(config_) << "pcm.other { type null }\n"; }
  Samples written() const {
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Samples s(bytes.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }

  std::filesystem::path file_;
  std::filesystem::path config_;

 private:
  void remember(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Waits for a condition of the speaker's, which its own thread brings about.
template <typename Condition>
bool comes_true(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// Waits until the speaker holds its device open; opening is asynchronous.
bool opened(const Speaker& speaker) {
  return comes_true([&speaker] { return speaker.device_open(); });
}

// Plays once the device is ready: a sound that finds it still opening falls
// back, and on a loaded machine opening can outlast what a sound waits.
bool play_when_ready(Speaker& speaker, double hz, double seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!speaker.play(hz, seconds)) {
    if (!speaker.available() || std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct Sound {
  std::size_t start, length;
};

// The sounds in a recording: runs of samples set apart by at least 5 ms of silence.
std::vector<Sound> sounds_in(const Samples& s, int rate) {
  const std::size_t quiet = at_seconds(0.005, rate);
  std::vector<Sound> sounds;
  std::size_t zeros = quiet;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= quiet) {
      sounds.push_back({i, 1});
    } else {
      sounds.back().length = i - sounds.back().start + 1;
    }
    zeros = 0;
  }
  return sounds;
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               began);
}

#ifndef VT_HAVE_SPEAKER
#define NEEDS_THE_SPEAKER() GTEST_SKIP() << "built without libasound: there is no device to play on"
#else
#define NEEDS_THE_SPEAKER() static_cast<void>(0)
#endif

TEST_F(SpeakerEnvironment, DeviceReceivesTheTonesOfAGameInTheOrderPlayedEachEndingByTheClock) {
  NEEDS_THE_SPEAKER();
  use_file_device(file_.string());
  // A letter's click, the two beeps of a win, the low tone of a loss.
  const struct {
    double hz, seconds;
  } played[] = {{200, tick_seconds}, {800, 0.25}, {800, 0.25}, {50, 20 * tick_seconds}};
  int rate = 0;
  {
    // The first sound's time counts from the making of the speaker, which
    // a console makes when its first sound is due.
    auto began = std::chrono::steady_clock::now();
    Speaker speaker;
    for (const auto& p : played) {
      EXPECT_TRUE(speaker.play(p.hz, p.seconds));
      // By the clock: neither shorter, nor much longer on a loaded machine.
      EXPECT_GE(since(began).count(), std::lround(p.seconds * 1000) - 1);
      EXPECT_LT(since(began).count(), std::lround(p.seconds * 1000) + 150);
      began = std::chrono::steady_clock::now();
    }
    rate = speaker.sample_rate();
    ASSERT_GT(rate, 8000);
  }  // the speaker plays the last sound out before it lets the device go

  const Samples recording = written();
  const std::vector<Sound> sounds = sounds_in(recording, rate);
  ASSERT_EQ(sounds.size(), std::size(played)) << "back-to-back sounds must stay apart";
  for (std::size_t k = 0; k < sounds.size(); ++k) {
    SCOPED_TRACE("sound " + std::to_string(k + 1));
    const Sound& s = sounds[k];
    const auto hz = played[k].hz;
    EXPECT_NEAR(frequency(zero_crossings(recording, s.start, s.start + s.length), rate), hz,
                hz * 0.01);
    // Whole, bar the all but silent first and last samples of the fades.
    EXPECT_NEAR(static_cast<double>(s.length), played[k].seconds * rate, 4);
    EXPECT_LE(peak(recording, s.start, s.start + s.length), square_wave_level);
  }
}

TEST_F(SpeakerEnvironment, TheDeviceIsLetGoWhileSilentAndTakenAgainForTheNextSound) {
  NEEDS_THE_SPEAKER();
  use_file_device(file_.string());
  int rate = 0;
  {
    Speaker speaker(0.3);
    EXPECT_TRUE(play_when_ready(speaker, 800, tick_seconds));
    EXPECT_TRUE(speaker.device_open());
    ASSERT_TRUE(comes_true([&speaker] { return !speaker.device_open(); }))
        << "a silent game keeps the device";
    EXPECT_TRUE(speaker.available());
    EXPECT_TRUE(play_when_ready(speaker, 200, tick_seconds));
    rate = speaker.sample_rate();
  }
  // Opening the device again started the file afresh: it holds the second sound only.
  const Samples recording = written();
  const std::vector<Sound> sounds = sounds_in(recording, rate);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NEAR(
      frequency(zero_crossings(recording, sounds[0].start, sounds[0].start + sounds[0].length),
                rate),
      200, 2);
}

// Points stderr at a file while it lives, and gives what was written.
class CaughtStderr {
 public:
  explicit CaughtStderr(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    sink_ = std::fopen(file_.c_str(), "w");
    if (sink_ != nullptr) ::dup2(::fileno(sink_), STDERR_FILENO);
  }
  ~CaughtStderr() { text(); }
  CaughtStderr(const CaughtStderr&) = delete;
  CaughtStderr& operator=(const CaughtStderr&) = delete;
  // Ends the catch: stderr is put back, and what was caught is returned.
  std::string text() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
      if (sink_ != nullptr) std::fclose(sink_);
      std::ifstream in(file_);
      caught_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      std::filesystem::remove(file_);
    }
    return caught_;
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
  std::FILE* sink_ = nullptr;
  std::string caught_;
};

// Every write to /dev/full fails, as a device does when it is unplugged:
// ALSA says so on stderr, from the speaker's own thread, and the speaker
// falls back from then on, at once.
TEST_F(SpeakerEnvironment, ADeviceThatFailsFallsBackFromThenOnAndWhatALSASaysGoesToTheLog) {
  NEEDS_THE_SPEAKER();
  use_file_device("/dev/full");
  // The log lives in a folder of its own, as it does for the game.
  const std::filesystem::path log = file_.string() + ".d/stderr-1.log";
  CaughtStderr screen(file_.string() + ".stderr");
  {
    StderrLog library_log(log.string());
    library_log.start();
    Speaker speaker;
    ASSERT_TRUE(opened(speaker));
    speaker.play(800, 0.25);  // the failure may show during this sound or the next
    EXPECT_FALSE(speaker.play(800, 0.25));
    EXPECT_FALSE(speaker.available());
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(speaker.play(50, 1.0));
    // At once, not after the second the sound would last, however loaded the machine.
    EXPECT_LT(since(began).count(), 500);
  }
  std::fputs("stderr is back", stderr);
  EXPECT_EQ(screen.text(), "stderr is back");
  std::ifstream in(log);
  const std::string logged{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(logged.find("/dev/full write failed"), std::string::npos) << logged;
  std::filesystem::remove_all(log.parent_path());
}

// The signals blocked in every thread of this process but the main one.
std::vector<unsigned long long> blocked_in_other_threads() {
  std::vector<unsigned long long> masks;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  return masks;
}

TEST_F(SpeakerEnvironment, ItsThreadLeavesThePlayersSignalsToTheGame) {
  NEEDS_THE_SPEAKER();
  use_file_device(file_.string());
  Speaker speaker;
  ASSERT_TRUE(opened(speaker));
  EXPECT_TRUE(speaker.play(200, tick_seconds));
  const std::vector<unsigned long long> masks = blocked_in_other_threads();
  ASSERT_FALSE(masks.empty()) << "the speaker runs a thread of its own";
  // A resize or a Ctrl-C taken by this thread would not end the game's
  // wait on its input; a crash there is still reported.
  for (const unsigned long long mask : masks) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
      EXPECT_NE(mask & (1ULL << (sig - 1)), 0U) << "signal " << sig << " is open";
    }
    EXPECT_EQ(mask & (1ULL << (SIGSEGV - 1)), 0U);
  }
}

TEST_F(SpeakerEnvironment, WithoutADeviceOrOverSshPlayAnswersFalseWithoutWaiting) {
  const struct {
    const char* what;
    bool device;
    const char* ssh_name;
    const char* ssh_value;
  } cases[] = {
      {"no default device", false, nullptr, nullptr},
      {"over ssh", true, "SSH_CONNECTION", "10.0.0.1 50000 10.0.0.2 22"},
      {"on an ssh terminal", true, "SSH_TTY", "/dev/pts/3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.device) {
      use_file_device(file_.string());
    } else {
      use_no_device();
    }
    if (c.ssh_name) set(c.ssh_name, c.ssh_value);
    const auto began = std::chrono::steady_clock::now();
    {
      CaughtStderr quiet(file_.string() + ".stderr");  // what ALSA says of the missing device
      Speaker speaker;
      EXPECT_FALSE(speaker.play(800, 0.25));
      EXPECT_FALSE(speaker.play(50, 1.0));
      EXPECT_TRUE(comes_true([&speaker] { return !speaker.available(); }));
      EXPECT_EQ(speaker.sample_rate(), 0);
    }
    // Well short of the 1.25 s the two sounds would last.
    EXPECT_LT(since(began).count(), 1000);
    EXPECT_FALSE(std::filesystem::exists(file_)) << "no device may have been opened";
    for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) unset(name);
  }
}

TEST_F(SpeakerEnvironment, AnEmptySshVariableDoesNotKeepTheSoundAway) {
  NEEDS_THE_SPEAKER();
  use_file_device(file_.string());
  set("SSH_TTY", "");
  Speaker speaker;
  EXPECT_TRUE(opened(speaker));
  EXPECT_TRUE(speaker.play(800, tick_seconds));
}

TEST_F(SpeakerEnvironment, ADeviceSlowToOpenHoldsUpNeitherStartUpNorSoundsAndIsUsedOnceReady) {
  NEEDS_THE_SPEAKER();
  // The file plugin opens a pipe for writing, which waits until someone
  // opens it for reading, as a sound server can keep a client waiting.
  const std::string pipe = file_.string() + ".fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  use_file_device(pipe);
  const auto began = std::chrono::steady_clock::now();
  std::optional<Speaker> speaker;
  speaker.emplace();
  // The device never opens without a reader: neither start-up nor a sound
  // waits for it. The bounds are far from forever, and far above what a
  // loaded machine takes for the few milliseconds each waits.
  EXPECT_LT(since(began).count(), 3000);
  EXPECT_FALSE(speaker->device_open());
  // A sound waits a little for the device, then falls back.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(speaker->play(800, 0.25));
  EXPECT_LT(since(asked).count(), 3000);

  std::thread reader([&pipe] {  // reads what the device plays until it closes
    std::ifstream in(pipe, std::ios::binary);
    char block[4096];
    while (in.read(block, sizeof block)) {
    }
  });
  EXPECT_TRUE(opened(*speaker));
  EXPECT_TRUE(speaker->play(800, tick_seconds));
  speaker.reset();  // closing the device ends the reader
  reader.join();
  std::filesystem::remove(pipe);
}

TEST_F(SpeakerEnvironment, ADeviceThatStallsFallsBackUntilItTakesSoundAgain) {
  NEEDS_THE_SPEAKER();
  // The device writes into a pipe that nobody reads until the test says so:
  // it stalls once the pipe is full, as a sound server can stop asking for more.
  const std::string pipe = file_.string() + ".fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  use_file_device(pipe);
  std::optional<Speaker> speaker;
  speaker.emplace();
  ASSERT_TRUE(opened(*speaker));
  // A second of sound overfills the pipe; the sound still ends by the clock.
  const auto began = std::chrono::steady_clock::now();
  speaker->play(50, 1.0);
  EXPECT_LT(since(began).count(), 3000);
  // Half a second after it should have been heard the device is seen to be
  // stuck, and a sound falls back at once.
  bool fell_back = false;
  for (int tries = 0; tries < 100 && !fell_back; ++tries) {
    fell_back = !speaker->play(800, 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fell_back);
  const auto again = std::chrono::steady_clock::now();
  EXPECT_FALSE(speaker->play(800, 0.25));
  EXPECT_LT(since(again).count(), 200);

  std::atomic<bool> done{false};
  std::thread drain([reader, &done] {  // reads everything until the device closes
    char block[4096];
    while (!done) {
      pollfd ready{reader, POLLIN, 0};
      if (::poll(&ready, 1, 20) > 0 && ::read(reader, block, sizeof block) == 0) break;
    }
  });
  EXPECT_TRUE(play_when_ready(*speaker, 800, tick_seconds));
  speaker.reset();
  done = true;
  drain.join();
  ::close(reader);
  std::filesystem::remove(pipe);
}

// The process's size now, in bytes.
rlim_t address_space_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// In a child process: maps the module and ALSA, leaves no room for a
// thread's stack (as under `ulimit -v`) and makes a speaker; 0 when it has
// no device and says nothing is wrong with its module.
int speaker_without_room() {
  const std::string module =
      std::filesystem::canonical("/proc/self/exe").parent_path() / speaker_module_file;
  if (::dlopen(module.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) return 3;
  const rlimit limit{address_space_now() + (2U << 20U), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  Speaker speaker;
  const bool played = speaker.play(800, tick_seconds);
  if (played || speaker.available()) return 1;
  return speaker.trouble().empty() ? 0 : 2;
}

// A speaker that cannot start its thread has no device, and the game plays
// on with the bell. Tried in a child process, whose limit stays its own.
TEST_F(SpeakerEnvironment, ASpeakerThatCannotStartItsThreadHasNoDevice) {
  NEEDS_THE_SPEAKER();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own memory needs more room than the limit leaves";
#endif
  use_file_device(file_.string());
  // A fresh process: one forked from this one could reuse the stack of a
  // thread an earlier test ended.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(speaker_without_room()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
