/*
 * Looks a program up by name along the search path and replaces the running process with it
 * through execv. The path that was found is what gets executed, while argv[0] stays the name as
 * asked for. Control returns to the caller only when nothing was started, and the result is then
 * an exit status.
 */
#include "console/hand_over.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/program_name.hpp"

namespace {

bool is_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_program(const std::string& path) {
  return is_file(path) && access(path.c_str(), X_OK) == 0;
}

// PATH, or the system's own search path when it is not set.
std::string search_path() {
  const char* path = std::getenv("PATH");
  if (path != nullptr) return path;
  // The length counts the terminating null, so the buffer has room for it and the resize below
  // drops it again.
  const std::size_t length = confstr(_CS_PATH, nullptr, 0);
  if (length == 0) return "/bin:/usr/bin";
  std::string standard(length, '\0');
  confstr(_CS_PATH, standard.data(), length);
  standard.resize(length - 1);
  return standard;
}

}  // namespace

std::string find_program(const std::string& name, const std::string& path) {
  if (name.empty()) return "";
  // A name with a slash need not be executable: it is still returned, so that execv fails on it
  // and the status is 126, not 0.
  if (name.find('/') != std::string::npos) return is_file(name) ? name : "";
  std::size_t start = 0;
  for (;;) {
    // A path of "/a::/b" tries /a, then the current folder, then /b, where no colon is left and
    // the search ends.
    const std::size_t end = path.find(':', start);
    const std::string folder =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (is_program(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

int start_program_in_place(const std::string& name) {
  const std::string found = find_program(name, search_path());
  // Nothing by that name to start: the program simply ends.
  if (found.empty()) return 0;
  std::vector<char> program(name.begin(), name.end());
  program.push_back('\0');
  char* const argv[] = {program.data(), nullptr};
  execv(found.c_str(), argv);
  if (errno == ENOEXEC) {
    // A script without an interpreter line is the shell's, as execvp has it.
    char shell[] = "sh";
    std::vector<char> script(found.begin(), found.end());
    script.push_back('\0');
    char* const shell_argv[] = {shell, script.data(), nullptr};
    execv("/bin/sh", shell_argv);
  }
  // errno is that of the last execv tried, the shell's if the script went to it.
  std::fprintf(stderr, "%s: cannot start %s: %s\n", program_name, found.c_str(),
               std::strerror(errno));
  return 126;
}
