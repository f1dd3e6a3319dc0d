// The modules' loader: a module found, and the ways one can be missing or
// broken, each told in one line instead of ending the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/module_loader.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch folder with two places to look in, the first one empty.
class ModuleFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(first_);
    fs::create_directories(second_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> places() const { return {first_.string(), second_.string()}; }

  fs::path root_ = fs::temp_directory_path() / ("vt-modules-" + std::to_string(::getpid()));
  fs::path first_ = root_ / "beside";
  fs::path second_ = root_ / "lib";
};

using Entry = int();

TEST_F(ModuleFolders, FindsTheModuleInTheFirstPlaceThatHasItAndGivesItsEntry) {
  fs::copy_file(VT_FIXTURE_MODULE, second_ / "fixture.so");
  std::string trouble;
  void* entry = load_module_entry(places(), "fixture.so", "vt_fixture_entry", trouble);
  ASSERT_NE(entry, nullptr) << trouble;
  EXPECT_EQ(reinterpret_cast<Entry*>(entry)(), 42);
  EXPECT_EQ(trouble, "");
}

TEST_F(ModuleFolders, AMissingOrBrokenModuleGivesNoEntryAndOneLineSayingWhy) {
  const struct {
    const char* what;
    const char* contents;  // nullptr: no file; "": the fixture itself
    const char* entry;
    std::vector<std::string> said;
  } cases[] = {
      {"missing", nullptr, "vt_fixture_entry", {"fixture.so is not installed", "beside", "lib"}},
      {"not a shared object",
       "garbage, not ELF",
       "vt_fixture_entry",
       {"cannot load", "fixture.so"}},
      {"empty", "\n", "vt_fixture_entry", {"cannot load"}},
      {"from another build", "", "vt_fixture_entry_2", {"has no vt_fixture_entry_2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(first_ / "fixture.so");
    if (c.contents != nullptr && *c.contents == '\0') {
      fs::copy_file(VT_FIXTURE_MODULE, first_ / "fixture.so");
    } else if (c.contents != nullptr) {
      std::ofstream(first_ / "fixture.so") << c.contents;
    }
    std::string trouble;
    EXPECT_EQ(load_module_entry(places(), "fixture.so", c.entry, trouble), nullptr);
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
  EXPECT_NE(load_module_entry(places(), "fixture.so", "vt_fixture_entry", trouble), nullptr)
      << trouble;
}

TEST(ModulePlaces, AreBesideTheExecutableThenTheInstallsLibraryFolder) {
  const std::vector<std::string> places = module_places();
  ASSERT_EQ(places.size(), 2U);
  EXPECT_EQ(fs::path(places[0]), fs::canonical("/proc/self/exe").parent_path());
  EXPECT_EQ(places[1].rfind(places[0] + "/", 0), 0U) << places[1];
  EXPECT_NE(places[1].find("vexilar-tirven"), std::string::npos) << places[1];
}

}  // namespace
