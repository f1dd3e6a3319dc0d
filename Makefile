# The two commands: `make play` builds and starts the game, `make test` builds
# and passes every test. The rest are for developers.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test test-unit test-sanitize package screens format-check clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

play: all
	@if [ -x $(BUILD)/vexilar-tirven ]; then ./$(BUILD)/vexilar-tirven; \
	else echo "The game is not built yet: $(BUILD)/vexilar-tirven is missing."; exit 1; fi

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-unit: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON $(CMAKE_FLAGS)

test-sanitize: $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L unit

# The Debian package, written into $(BUILD)/.
package: all
	cmake --build $(BUILD) --target package

# The screen pictures of the README, drawn from the game itself.
screens: all
	cmake --build $(BUILD) --target draw_screens

# What CI checks of the layout: every tracked C++ file formatted.
format-check:
	{ git ls-files -z '*.cpp' '*.hpp' 2>/dev/null || find . -path ./build\* -prune -o \
	  \( -name '*.cpp' -o -name '*.hpp' \) -print0; } | xargs -0 -r clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
