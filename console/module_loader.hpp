#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's modules (the window, the speaker) are shared objects
// opened when first needed, so that the terminal edition maps none of the
// libraries they bring until it uses them. Each is checked against the
// print the build recorded in the executable before it is opened: a
// truncated or damaged file would otherwise be mapped and end the game at
// the first page it lacks.

// What a module's file must be: its size in bytes and its FNV-1a hash (64 bits).
struct ModulePrint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const ModulePrint&) const = default;
};

// FNV-1a, 64 bits: the hash before any byte, and the hash carried on over bytes.
constexpr std::uint64_t fnv1a_start = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a(std::uint64_t hash, const unsigned char* bytes, std::size_t count);

// The print of the regular file at path, read in small pieces; nothing when
// it cannot be read.
std::optional<ModulePrint> module_print_of(const std::string& path);

// Where modules are looked for, in order: beside the executable (the build
// tree), then the install's library folder for the game, found from the
// executable's own place so that a package and `cmake --install` to any
// prefix both work. Nothing from the environment enters the search.
std::vector<std::string> module_places();

// Opens the module file in the first place that has it, once its print is
// the one expected, and returns its entry, the symbol named; nullptr when
// it is missing, damaged or from another build, cannot be loaded (a library
// it needs is missing) or lacks the entry, and trouble says which in one
// line. A module once opened stays for the life of the program, since its
// threads may outlive what it made.
void* load_module_entry(const std::vector<std::string>& places, const std::string& file,
                        const std::string& entry, const ModulePrint& expected,
                        std::string& trouble);
