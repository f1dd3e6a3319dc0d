// The modules' loader: a module found, and the ways one can be missing,
// damaged or broken, each told in one line instead of ending the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/module_loader.hpp"

// The fixture's print, recorded by the build as the program's are.
ModulePrint fixture_module_print();

namespace {

namespace fs = std::filesystem;

// A scratch folder with two places to look in, the first one empty.
class ModuleFolders : public ::testing::Test {
 protected:
  // A run that crashed may have left a folder under the same process id, so it is cleared first.
  // Making the two places makes root_ as their parent.
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(first_);
    fs::create_directories(second_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> places() const { return {first_.string(), second_.string()}; }

  // The expected print is that of the fixture as built, whatever copy lies in the places, so an
  // altered copy is measured against the original.
  void* load(const std::string& entry, std::string& trouble) const {
    return load_module_entry(places(), "fixture.so", entry, fixture_module_print(), trouble);
  }

  // Members are initialised in the order declared, so root_ has to stay above the two paths built
  // from it.
  fs::path root_ = fs::temp_directory_path() / ("vt-modules-" + std::to_string(::getpid()));
  fs::path first_ = root_ / "beside";
  fs::path second_ = root_ / "lib";
};

using Entry = int();

std::string fixture_bytes() {
  std::ifstream in(VT_FIXTURE_MODULE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModulePrint, IsTheSizeAndTheFnv1aHashOfTheBytes) {
  // The published FNV-1a 64 values of "" and "a".
  const unsigned char a = 'a';
  // With no bytes to fold in, the hash is its start value, and the null pointer is not read.
  EXPECT_EQ(fnv1a(fnv1a_start, nullptr, 0), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a(fnv1a_start, &a, 1), 0xaf63dc4c8601ec8cULL);
  const ModulePrint recorded = fixture_module_print();
  EXPECT_EQ(recorded.size, fixture_bytes().size());
  EXPECT_EQ(module_print_of(VT_FIXTURE_MODULE), recorded);
  EXPECT_FALSE(module_print_of("/nonexistent/fixture.so"));
  // A folder exists but has no print, just like a path that is missing.
  EXPECT_FALSE(module_print_of("/"));
}

TEST_F(ModuleFolders, FindsTheModuleInTheFirstPlaceThatHasItAndGivesItsEntry) {
  // Only the second place gets a copy, so the search has to go on past the empty first one.
  fs::copy_file(VT_FIXTURE_MODULE, second_ / "fixture.so");
  std::string trouble;
  void* entry = load("vt_fixture_entry", trouble);
  ASSERT_NE(entry, nullptr) << trouble;
  EXPECT_EQ(reinterpret_cast<Entry*>(entry)(), 42);
  EXPECT_EQ(trouble, "");
}

TEST_F(ModuleFolders, AMissingDamagedOrBrokenModuleGivesNoEntryAndOneLineSayingWhy) {
  const std::string whole = fixture_bytes();
  // Otherwise the copy cut to 4096 bytes would be the whole file, and its case would test nothing.
  ASSERT_GT(whole.size(), 4096U);
  std::string flipped = whole;
  // One bit changes and the length does not, so the size still agrees and only the hash can tell.
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x40);
  // The last case is an undamaged copy asked for a name it lacks: its print agrees, so the failure
  // comes from looking up the entry.
  const struct {
    const char* what;
    std::optional<std::string> contents;  // nullopt: no file
    const char* entry;
    std::vector<std::string> said;
  } cases[] = {
      {"missing",
       std::nullopt,
       "vt_fixture_entry",
       {"fixture.so is not installed", "beside", "lib"}},
      {"cut to 4096 bytes",
       whole.substr(0, 4096),
       "vt_fixture_entry",
       {"fixture.so is damaged", "size"}},
      {"a byte flipped", flipped, "vt_fixture_entry", {"fixture.so is damaged", "contents"}},
      {"not a shared object", std::string("garbage, not ELF"), "vt_fixture_entry", {"damaged"}},
      {"empty", std::string(), "vt_fixture_entry", {"damaged"}},
      {"from another build", whole, "vt_fixture_entry_2", {"has no vt_fixture_entry_2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(first_ / "fixture.so");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load. Empty contents still create a file, unlike nullopt.
    if (c.contents) std::ofstream(first_ / "fixture.so", std::ios::binary) << *c.contents;
    std::string trouble;
    EXPECT_EQ(load(c.entry, trouble), nullptr);
    EXPECT_EQ(trouble.find('\n'), std::string::npos) << trouble;
    for (const std::string& part : c.said) {
      EXPECT_NE(trouble.find(part), std::string::npos) << trouble << " lacks " << part;
    }
  }
}

TEST_F(ModuleFolders, AFolderInTheModulesPlaceIsNotTakenForIt) {
  fs::create_directories(first_ / "fixture.so");
  fs::copy_file(VT_FIXTURE_MODULE, second_ / "fixture.so");
  std::string trouble;
  EXPECT_NE(load("vt_fixture_entry", trouble), nullptr) << trouble;
}

TEST(ModulePlaces, AreBesideTheExecutableThenTheInstallsLibraryFolder) {
  const std::vector<std::string> places = module_places();
  ASSERT_EQ(places.size(), 2U);
  EXPECT_EQ(fs::path(places[0]), fs::canonical("/proc/self/exe").parent_path());
  // Searching backwards from position 0 can match only there, so this asks whether the second
  // place starts with the first.
  EXPECT_EQ(places[1].rfind(places[0] + "/", 0), 0U) << places[1];
  EXPECT_NE(places[1].find("vexilar-tirven"), std::string::npos) << places[1];
}

}  // namespace
