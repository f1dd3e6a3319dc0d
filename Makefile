# The two commands: `make play` builds and starts the game, `make test` builds
# and passes every test. The rest are for developers.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test test-unit test-sanitize package dist screens web serve web-bench format-check tidy bench fuzz clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# Both first install what they need and is missing (tools/setup), so they
# work on a fresh machine.
play:
	@tools/setup play $(BUILD)
	@$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target vexilar-tirven
	@if [ -x $(BUILD)/vexilar-tirven ]; then ./$(BUILD)/vexilar-tirven; \
	else echo "The game is not built yet: $(BUILD)/vexilar-tirven is missing."; exit 1; fi

# The tests are required here: a configure that cannot build them fails.
test:
	@tools/setup test $(BUILD)
	@$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DVT_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

test-unit: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON $(CMAKE_FLAGS)

test-sanitize: $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L unit

# The browser edition: its glyphs rasterised by the native build, then the
# game compiled with emscripten in build-web/, the site in build-web/site/
# and the single-file page in build-web/single/.
WEB_BUILD := build-web
web:
	@tools/setup web $(BUILD)
	@$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target web_site

# The site on 127.0.0.1, to try it in a browser.
SERVE_PORT ?= 8040
serve: web
	python3 tools/serve_site.py --port $(SERVE_PORT) $(WEB_BUILD)/site

# The browser edition's figures, written to bench/RESULTS.md.
web-bench: web
	node bench/web_bench.mjs $(WEB_BUILD)/site

# The Debian package, written into $(BUILD)/.
package: all
	cmake --build $(BUILD) --target package

# A release of the current commit in dist/: the source archive, the Debian
# package, the site as a zip, the single-file page and their checksums, the
# same bytes each time (tools/make_dist says how).
dist:
	@tools/setup dist $(BUILD)
	JOBS=$(JOBS) tools/make_dist dist build-dist

# The screen pictures of the README, drawn from the game itself.
screens: all
	cmake --build $(BUILD) --target draw_screens

# What CI checks of the layout: every tracked C++ file formatted.
format-check:
	{ git ls-files -z '*.cpp' '*.hpp' 2>/dev/null || find . -path ./build\* -prune -o \
	  \( -name '*.cpp' -o -name '*.hpp' \) -print0; } | xargs -0 -r clang-format --dry-run --Werror

# clang-tidy over every source the build compiles, with the build's own flags
# (the fuzzer, the hand-built speaker figures and the web console, which only
# emscripten compiles, are outside it).
tidy: all
	git ls-files '*.cpp' | grep -v -e '^fuzz/' -e '^bench/' -e '^web/web_' | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet \
	  --warnings-as-errors='*' 2>/dev/null

# Figures of the real game on a pseudo-terminal beside the curses games of
# Debian, written to bench/RESULTS.md.
bench:
	@tools/setup bench $(BUILD)
	@$(MAKE) --no-print-directory all
	python3 bench/bench.py $(BUILD)/vexilar-tirven

# The key decoder under libFuzzer for FUZZ_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_FUZZ=ON -DVT_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target key_decoder_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/fuzz/key_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  -print_final_stats=1 $(FUZZ_BUILD)/corpus fuzz/seeds

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) build-dist dist
