/*
 * Finds a shared object, compares its size and hash with an expected print, and only then maps it
 * and looks up one symbol. module_print_of folds the file through fnv1a piece by piece, and
 * module_places builds a folder list that a caller can hand to load_module_entry. Each failure
 * there returns nullptr with trouble filled in; on success trouble is left untouched.
 */
#include "console/module_loader.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#ifndef VT_MODULE_DIR_FROM_BINDIR
#define VT_MODULE_DIR_FROM_BINDIR "../lib/vexilar-tirven"
#endif

namespace {

// The folder of the running executable, links resolved; "" when unknown.
std::string executable_folder() {
  char path[PATH_MAX];
  // readlink writes no terminator, so one byte of the buffer is held back for the one added below.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  // For an executable directly under the root, such as /game, the cut leaves an empty string,
  // which stands for the root itself.
  return path[0] == '\0' ? "/" : path;
}

}  // namespace

std::uint64_t fnv1a(std::uint64_t hash, const unsigned char* bytes, std::size_t count) {
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  for (std::size_t i = 0; i < count; ++i) {
    // The product wraps at 64 bits. Feeding one call's result into the next gives the same hash as
    // one call over the joined bytes.
    hash ^= bytes[i];
    hash *= prime;
  }
  return hash;
}

std::optional<ModulePrint> module_print_of(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<ModulePrint> print;
  // A folder can be opened read-only too, so the file type is checked on the open descriptor.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // A piece at a time, so that checking a module costs no more memory
    // than the module itself will.
    std::array<unsigned char, 16384> piece{};
    ModulePrint found{0, fnv1a_start};
    for (;;) {
      const ssize_t n = read(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        // Set only at the end of the file, so a read error midway yields no print rather than that
        // of a part.
        print = found;
        break;
      }
      found.size += static_cast<std::uint64_t>(n);
      found.hash = fnv1a(found.hash, piece.data(), static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return print;
}

std::vector<std::string> module_places() {
  const std::string here = executable_folder();
  if (here.empty()) return {};
  return {here, here + "/" + VT_MODULE_DIR_FROM_BINDIR};
}

void* load_module_entry(const std::vector<std::string>& places, const std::string& file,
                        const std::string& entry, const ModulePrint& expected,
                        std::string& trouble) {
  std::string path;
  for (const std::string& place : places) {
    struct stat info {};
    const std::string candidate = place + "/" + file;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      path = candidate;
      // The first regular file settles the search: if its print is wrong, later places are not
      // tried.
      break;
    }
  }
  if (path.empty()) {
    std::string looked;
    for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
    trouble =
        file + " is not installed (looked in " + (looked.empty() ? "no folder" : looked) + ")";
    return nullptr;
  }
  const std::optional<ModulePrint> print = module_print_of(path);
  if (!print) {
    trouble = "cannot read " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (*print != expected) {
    trouble = path + " is damaged or from another build (" +
              (print->size != expected.size ? "its size differs from the one"
                                            : "its contents differ from those") +
              " this game was built with); reinstall the game";
    return nullptr;
  }
  dlerror();
  // RTLD_NOW resolves functions here, so a missing one fails the load instead of a later call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    const char* why = dlerror();
    trouble = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  void* found = dlsym(module, entry.c_str());
  if (found == nullptr) {
    trouble = path + " is not this game's module (from another build?): it has no " + entry;
    return nullptr;
  }
  return found;
}
