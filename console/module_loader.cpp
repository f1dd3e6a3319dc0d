#include "console/module_loader.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#ifndef VT_MODULE_DIR_FROM_BINDIR
#define VT_MODULE_DIR_FROM_BINDIR "../lib/vexilar-tirven"
#endif

namespace {

// The folder of the running executable, links resolved; "" when unknown.
std::string executable_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  return path[0] == '\0' ? "/" : path;
}

}  // namespace

std::vector<std::string> module_places() {
  const std::string here = executable_folder();
  if (here.empty()) return {};
  return {here, here + "/" + VT_MODULE_DIR_FROM_BINDIR};
}

void* load_module_entry(const std::vector<std::string>& places, const std::string& file,
                        const std::string& entry, std::string& trouble) {
  std::string path;
  for (const std::string& place : places) {
    struct stat info {};
    const std::string candidate = place + "/" + file;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      path = candidate;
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
  dlerror();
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
