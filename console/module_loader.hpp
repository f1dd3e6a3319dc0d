#pragma once

#include <string>
#include <vector>

// The program's modules (the window, the SDL speaker) are shared objects
// opened when first needed, so that the terminal edition maps none of the
// libraries they bring until it uses them.

// Where modules are looked for, in order: beside the executable (the build
// tree), then the install's library folder for the game, found from the
// executable's own place so that a package and `cmake --install` to any
// prefix both work. Nothing from the environment enters the search.
std::vector<std::string> module_places();

// Opens the module file in the first place that has it and returns its
// entry, the symbol named; nullptr when it is missing, cannot be loaded
// (broken, or a library it needs is missing) or lacks the entry, and
// trouble says which in one line. A module once opened stays for the life
// of the program, since its threads may outlive what it made.
void* load_module_entry(const std::vector<std::string>& places, const std::string& file,
                        const std::string& entry, std::string& trouble);
