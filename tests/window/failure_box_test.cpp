// The message box of a window that cannot open: the program it starts is
// found only through absolute PATH entries, and it is shown only where a
// display answers, told by connecting to the display's socket.
#include "window/failure_box.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, made the current folder while it lives, with
// programs called zenity in some of its subfolders.
class PathFolders : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "vt-box-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    before_ = fs::current_path();
    fs::current_path(root_);
    program("here/zenity", 0755);
    program("first/zenity", 0755);
    program("second/zenity", 0755);
    program("unrunnable/zenity", 0644);
    fs::create_directories(root_ / "folder/zenity");
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(root_);
  }
  void program(const std::string& name, mode_t mode) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << "#!/bin/sh\n";
    chmod((root_ / name).c_str(), mode);
  }
  std::string at(const std::string& folder) const { return (root_ / folder).string(); }

  fs::path root_;
  fs::path before_;
};

TEST_F(PathFolders, FindsTheBoxOnlyThroughAbsoluteEntries) {
  const std::string first = at("first");
  const std::string second = at("second");
  const std::string up = std::string("../").append(root_.filename().string()).append("/here");
  const struct {
    std::vector<std::string> entries;
    std::string found;
  } cases[] = {
      // Empty and relative entries name the current folder, which holds a
      // zenity of its own here: never started.
      {{""}, ""},
      {{"", ""}, ""},
      {{"", "", "here"}, ""},
      {{"here", "./here", up}, ""},
      {{"", first}, first + "/zenity"},
      {{first, ""}, first + "/zenity"},
      {{"here", second, first}, second + "/zenity"},
      // Not a program: passed over for the next entry.
      {{at("unrunnable"), at("folder"), second}, second + "/zenity"},
      {{at("missing"), at("unrunnable")}, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    for (const std::string& entry : c.entries) {
      if (&entry != &c.entries.front()) path += ':';
      path += entry;
    }
    EXPECT_EQ(program_in_path("zenity", path), c.found) << "PATH=" << path;
  }
}

// A listening stream socket of the test's own, closed at the end.
class Listener {
 public:
  Listener(int family, const sockaddr* address, socklen_t length)
      : fd_(socket(family, SOCK_STREAM, 0)) {
    if (fd_ >= 0 && (bind(fd_, address, length) != 0 || listen(fd_, 4) != 0)) close_now();
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close_now(); }
  bool listening() const { return fd_ >= 0; }
  void close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

sockaddr_un local_address(const std::string& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                  (path[0] == '\0' ? 0 : 1));
  return address;
}

TEST(DisplayAnswers, AnXDisplayAnswersAtItsLocalSocketOrItsPort) {
  // An X server's abstract socket at a number no server here takes.
  const std::string number = std::to_string(40000 + getpid() % 20000);
  socklen_t length = 0;
  const sockaddr_un local =
      local_address(std::string(1, '\0') + "/tmp/.X11-unix/X" + number, length);
  Listener server(AF_UNIX, reinterpret_cast<const sockaddr*>(&local), length);
  ASSERT_TRUE(server.listening());
  for (const std::string& display : {":" + number, ":" + number + ".0", "unix:" + number}) {
    EXPECT_TRUE(x_display_answers(display)) << display;
  }
  for (const std::string& display :
       {std::string(), std::string("x"), std::string(":"), std::string(":x"), ":" + number + "x",
        number, ":" + number + "1"}) {
    EXPECT_FALSE(x_display_answers(display)) << display;
  }
  server.close_now();
  EXPECT_FALSE(x_display_answers(":" + number));

  // Forwarded over TCP (ssh -X gives localhost:10.0): port 6000 + the number.
  for (int display = 200; display < 400; ++display) {
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Listener forwarded(AF_INET, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp);
    if (!forwarded.listening()) continue;
    EXPECT_TRUE(x_display_answers("127.0.0.1:" + std::to_string(display) + ".0"));
    forwarded.close_now();
    EXPECT_FALSE(x_display_answers("127.0.0.1:" + std::to_string(display)));
    return;
  }
  ADD_FAILURE() << "no TCP port from 6200 to 6399 was free";
}

TEST(DisplayAnswers, AWaylandDisplayAnswersAtItsSocketInTheRuntimeFolder) {
  std::string name = (fs::temp_directory_path() / "vt-wl-XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path runtime = name;
  socklen_t length = 0;
  const sockaddr_un address = local_address((runtime / "wayland-7").string(), length);
  Listener compositor(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
  ASSERT_TRUE(compositor.listening());
  EXPECT_TRUE(wayland_display_answers("wayland-7", runtime.string()));
  EXPECT_TRUE(wayland_display_answers((runtime / "wayland-7").string(), ""));
  // Without XDG_RUNTIME_DIR a name leads nowhere; an unknown name, nor.
  EXPECT_FALSE(wayland_display_answers("wayland-7", ""));
  EXPECT_FALSE(wayland_display_answers("wayland-8", runtime.string()));
  EXPECT_FALSE(wayland_display_answers("", runtime.string()));
  compositor.close_now();
  EXPECT_FALSE(wayland_display_answers("wayland-7", runtime.string()));
  fs::remove_all(runtime);
}

}  // namespace
