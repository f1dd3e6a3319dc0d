// Writes a module's print (its size and hash) as a C++ function for the
// program that opens it: `vt-module-print MODULE OUTPUT FUNCTION HEADER`
// writes OUTPUT with `ModulePrint FUNCTION()`, declared in HEADER.
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include "console/module_loader.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vt-module-print MODULE OUTPUT FUNCTION HEADER\n");
    return 2;
  }
  const std::string module = argv[1];
  const std::optional<ModulePrint> print = module_print_of(module);
  if (!print) {
    std::fprintf(stderr, "vt-module-print: cannot read %s\n", module.c_str());
    return 1;
  }
  const std::string name = module.substr(module.rfind('/') + 1);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "vt-module-print: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out,
               "// Written by the build from %s: the size and hash the module must have.\n"
               "#include \"%s\"\n\n"
               "ModulePrint %s() { return {%" PRIu64 "U, 0x%016" PRIx64 "U}; }\n",
               name.c_str(), argv[4], argv[3], print->size, print->hash);
  return std::fclose(out) == 0 ? 0 : 1;
}
