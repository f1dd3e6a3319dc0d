/*
 * Puts a message on the desktop by running a separate dialog program, once a display has been
 * found to answer. show_failure_box reads the environment, probes the X and Wayland displays by
 * connecting to their sockets, then runs the first suitable program that the search path holds and
 * blocks until it exits. The probes and the path search take what they need as arguments and read
 * no environment themselves. A failure along the way ends in a quiet return, and the caller is
 * told nothing.
 */
#include "window/failure_box.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// The value of an environment variable, or "" where it is unset.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether a stream socket connects to address; closed again at once.
bool connects(int family, const sockaddr* address, socklen_t length) {
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int result = 0;
  do {
    result = connect(fd, address, length);
  } while (result != 0 && errno == EINTR);
  close(fd);
  return result == 0;
}

// Whether a local socket at path connects; abstract names (X's) start with
// a zero byte.
bool local_socket_answers(std::string_view path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte of sun_path is kept for a closing zero, so a name that would fill it is refused
  // rather than cut short into a different one.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  // A file path's length counts its closing zero, which the zeroed address supplies. An abstract
  // name's must not, since each byte counted belongs to the name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                             (path.front() == '\0' ? 0 : 1));
  return connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

// One program that shows a message box, and the arguments it takes.
struct BoxProgram {
  const char* name;
  // Builds the whole argv, program name first. The message stays inside one word and no shell
  // reads it, so spaces and quotes need no escaping.
  std::vector<std::string> (*arguments)(const std::string& message);
  bool needs_x;
};

std::vector<std::string> zenity_arguments(const std::string& message) {
  return {"zenity", "--error", "--no-markup", "--title=VEXILAR TIRVEN", "--text=" + message};
}
std::vector<std::string> kdialog_arguments(const std::string& message) {
  return {"kdialog", "--title", "VEXILAR TIRVEN", "--error", message};
}
std::vector<std::string> xmessage_arguments(const std::string& message) {
  return {"xmessage", "-center", message};
}

// Starts program with arguments, its input and output on /dev/null (a
// toolkit's warnings are not the game's to show), and waits for it.
void run_box(const std::string& program, std::vector<std::string> arguments) {
  // These pointers lead into the strings of arguments, which must stay unchanged until the spawn;
  // the null ends the list.
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t child = 0;
  // Unlike posix_spawnp this searches no PATH, so program must be a full path. Errors come back as
  // the result, not in errno.
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string program_in_path(std::string_view name, std::string_view path) {
  std::size_t start = 0;
  // With "/bin:/usr/bin" the entries end at 4 and 13, so start goes 0, 5, 14 and the loop stops.
  // An empty path gives one empty entry, which is skipped.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string_view entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry.front() != '/') continue;
    std::string candidate = std::string(entry) + "/" + std::string(name);
    struct stat info {};
    // A folder can pass the X_OK test too, so only regular files count; stat follows links to
    // them.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

bool x_display_answers(std::string_view display) {
  // The last colon, since an IPv6 host has its own: "[::1]:0.0" splits into "[::1]" and "0.0",
  // which is then cut to "0".
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = display.substr(0, colon);
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  // Five digits at most keep the number within an int for atoi and the sum below.
  if (number.empty() || number.size() > 5 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::string(number);
    return local_socket_answers(std::string(1, '\0') + path) || local_socket_answers(path);
  }
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = std::to_string(6000 + std::atoi(std::string(number).c_str()));
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(host).c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  // A host name may have several addresses; the first that accepts ends the search.
  for (const addrinfo* at = found; at != nullptr && !answered; at = at->ai_next) {
    answered = connects(at->ai_family, at->ai_addr, at->ai_addrlen);
  }
  freeaddrinfo(found);
  return answered;
}

bool wayland_display_answers(std::string_view display, std::string_view runtime_dir) {
  if (display.empty()) return false;
  if (display.front() == '/') return local_socket_answers(display);
  if (runtime_dir.empty()) return false;
  return local_socket_answers(std::string(runtime_dir) + "/" + std::string(display));
}

void show_failure_box(const std::string& message) {
  // Where stderr is a terminal, the player reads the line there.
  if (isatty(STDERR_FILENO) != 0) return;
  const bool x = x_display_answers(environment("DISPLAY"));
  const bool wayland =
      wayland_display_answers(environment("WAYLAND_DISPLAY"), environment("XDG_RUNTIME_DIR"));
  if (!x && !wayland) return;
  std::string path(environment("PATH"));
  // environment() makes unset and empty look alike, so PATH is asked for again: an empty one stays
  // empty and finds no program.
  if (std::getenv("PATH") == nullptr) {
    // The system's own search path, as execvp would take it.
    path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, path.data(), path.size());
    path.resize(std::strlen(path.c_str()));
  }
  constexpr BoxProgram programs[] = {{"zenity", zenity_arguments, false},
                                     {"kdialog", kdialog_arguments, false},
                                     {"xmessage", xmessage_arguments, true}};
  for (const BoxProgram& program : programs) {
    // Where only Wayland answers, a program that needs X could not open its window.
    if (program.needs_x && !x) continue;
    const std::string found = program_in_path(program.name, path);
    if (found.empty()) continue;
    run_box(found, program.arguments(message));
    return;
  }
}
