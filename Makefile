# Vexhollow: `make run` builds and starts the game, `make test` builds and runs every test.
# `make run` installs the Debian packages building and running lack first; `make test` also
# installs the test tools. `make install` installs no package: it names what is missing.
#
#   make bench        optimised build; start-up, the worst playing frame and memory in one table,
#                     with the goals as ratios to floors measured in the same run (start-up also
#                     on the game itself, started seven times on every core: to its first menu
#                     frame, and to play with Return pressed on the first menu frame); then network
#                     play through simulated lines (tools/net_relay): frame rate, late frames
#                     and their causes, input delay, felt latency and corrections in a table
#                     beside the figures before rollback, with the goals; bandwidth at wave 3
#   make soak         100,000 frames of random play under AddressSanitizer and UBSan, then
#                     the same on the optimised build with its memory check (make soak-memory
#                     alone; a longer run: make soak-memory SOAK_FRAMES=300000), and the same
#                     play checked for determinism every frame (synctest)
#   make fuzz         the key-file loader, the replay loader, then the network packet
#                     decoder, under libFuzzer for FUZZ_SECONDS (600) seconds each
#                     (make test runs them for FUZZ_SMOKE_SECONDS, 10, so they keep building)
#   make league       the computer players' league: LEAGUE_MATCHES (20) seeded matches per pairing,
#                     two at a time, one row per pairing (wins, draws, undecided, kills, downs)
#   make replay-digests  re-record the expected digests of the recorded matches in
#                     tests/data/replays (only after a change meant to alter the rules)
#   make screenshots  pictures of the menus and of play into screenshots/
#   make docs-pictures  docs/home-tiles.png (the homes and the idol marked) from the screenshots
#   make install      the game, its menu entry, icons, metadata and manual page under PREFIX
#                     (/usr/local), honouring DESTDIR; make uninstall removes exactly those.
#                     Needs no root for a PREFIX of one's own (PREFIX=$HOME/.local)
#   make deb          a Debian package in build-release/, its dependencies computed
#   make windows      the game for 64-bit Windows in build-windows/ (vexhollow.exe), cross-built
#                     with mingw-w64; the libraries are built first from Debian's sources when
#                     their cache lacks them (scripts/windows/build-libs), then the zip and the
#                     installer are made (scripts/windows/package)
#   make test-windows the Windows build (make windows) under Wine beside the Linux build: the
#                     console texts, every stored replay, seeded matches, the maths table,
#                     keys.ini, the menu in a window and the frame rate, a network match each
#                     way, the installer; the time of each step and the goals at the end

BUILD ?= build
JOBS  ?= $(shell nproc)

RELEASE_BUILD ?= build-release
WINDOWS_BUILD ?= build-windows
ASAN_BUILD    ?= build-asan
FUZZ_BUILD    ?= build-fuzz

SOAK_FRAMES       ?= 100000
SOAK_SHORT_FRAMES ?= 3000
FUZZ_SECONDS      ?= 600
FUZZ_SMOKE_SECONDS ?= 10

PREFIX  ?= /usr/local
DESTDIR ?=

HEADLESS = SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Sanitizer reports end the run with a failure; leaks are checked at exit.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
               LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
               UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One core, as the performance goals are stated.
ONE_CORE = $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c 0)

.PHONY: all deps test-deps build run test clean clean-all bench soak soak-memory soak-short unit-sanitized \
        fuzz screenshots docs-pictures install install-check-deps uninstall deb replay-digests league \
        windows-libs windows test-windows windows-test-deps

all: build

# The Debian packages building and running need; test-deps adds the test tools.
deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

# $(call configure,FOLDER,OPTIONS): configures a build folder the first time (cmake --build
# configures again by itself when a CMakeLists.txt changes). The tests are built where
# GoogleTest is installed; make test asks for them outright (VX_TESTS=ON).
configure = test -f $(1)/Makefile || cmake -S . -B $(1) $(2)
CONFIGURE_BUILD   = $(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
CONFIGURE_ASAN    = $(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_SANITIZE=ON)
CONFIGURE_RELEASE = $(call configure,$(RELEASE_BUILD),-DCMAKE_BUILD_TYPE=Release)

build: deps
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# Only the game: no test or tool is built.
run: deps
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target vexhollow
	./$(BUILD)/vexhollow

# Unit tests and the end-to-end test under Xvfb (ctest), then the unit tests and a short soak
# under the sanitizers, and a short run of every fuzzer.
test: test-deps
	cmake -S . -B $(BUILD) -DVX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure
	$(MAKE) --no-print-directory unit-sanitized soak-short
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

# ---- sanitizer builds and the soak ------------------------------------------------

# The unit tests again under the sanitizers: undefined behaviour (float-to-int
# casts out of range included) and memory faults that the optimised build hides.
# Leaks are the soak's to find: the tests switch video modes and break things on
# purpose in one shared game.
unit-sanitized: test-deps
	$(CONFIGURE_ASAN)
	cmake -S . -B $(ASAN_BUILD) -DVX_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target vexhollow_tests
	$(HEADLESS) $(SANITIZE_ENV) ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 \
		./$(ASAN_BUILD)/tests/vexhollow_tests --gtest_brief=1

soak-short: deps
	$(CONFIGURE_ASAN)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	$(HEADLESS) $(SANITIZE_ENV) ./$(ASAN_BUILD)/tools/soak $(SOAK_SHORT_FRAMES)

soak: deps
	$(CONFIGURE_ASAN)
	$(CONFIGURE_RELEASE)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target soak
	@echo "== soak under AddressSanitizer and UndefinedBehaviorSanitizer"
	$(HEADLESS) $(SANITIZE_ENV) ./$(ASAN_BUILD)/tools/soak $(SOAK_FRAMES)
	@$(MAKE) --no-print-directory soak-memory
	@echo "== the same random play, every frame stepped again from its save (synctest)"
	$(HEADLESS) SOAK_SYNCTEST=1 ./$(RELEASE_BUILD)/tools/soak $(SOAK_FRAMES)

# Memory growth from the 1st new game to the 100th and from the 100th to the last,
# as a player's machine sees it.
soak-memory: deps
	$(CONFIGURE_RELEASE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target soak
	@echo "== soak on the optimised build (memory as a player's machine holds it)"
	$(HEADLESS) ./$(RELEASE_BUILD)/tools/soak $(SOAK_FRAMES)

# ---- performance --------------------------------------------------------------------

bench: deps
	$(CONFIGURE_RELEASE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vexhollow bench_game bench_net net_relay
	$(HEADLESS) $(ONE_CORE) ./$(RELEASE_BUILD)/tools/bench_game
	$(HEADLESS) ./$(RELEASE_BUILD)/tools/bench_net 20 ./$(RELEASE_BUILD)/tools/net_relay 15 40
	$(HEADLESS) ./$(RELEASE_BUILD)/tools/bench_net --lines 30 ./$(RELEASE_BUILD)/tools/net_relay

# ---- the computer players' league ------------------------------------------------------

LEAGUE_MATCHES ?= 20

league: deps
	$(CONFIGURE_RELEASE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vexhollow league
	LEAGUE_MATCHES=$(LEAGUE_MATCHES) ./$(RELEASE_BUILD)/tools/league ./$(RELEASE_BUILD)/vexhollow

# ---- fuzzing the key file, the replay loader and the packets (clang and libFuzzer, its own build) -----

fuzz: test-deps
	test -f $(FUZZ_BUILD)/Makefile || \
		CC=clang CXX=clang++ cmake -S tools/fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	cd $(FUZZ_BUILD) && $(HEADLESS) ./fuzz_keys -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-artifact_prefix=artifacts/ -print_final_stats=1 -close_fd_mask=2 \
		corpus $(CURDIR)/tools/fuzz/corpus $(CURDIR)/tests/data/keys-fuzz
	mkdir -p $(FUZZ_BUILD)/corpus-replay
	cd $(FUZZ_BUILD) && ./fuzz_replay -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=1024 \
		-artifact_prefix=artifacts/ -print_final_stats=1 \
		corpus-replay $(CURDIR)/tests/data/replays
	mkdir -p $(FUZZ_BUILD)/corpus-net
	cd $(FUZZ_BUILD) && ./fuzz_net -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=1024 \
		-artifact_prefix=artifacts/ -print_final_stats=1 \
		corpus-net $(CURDIR)/tools/fuzz/corpus-net

# ---- the recorded matches --------------------------------------------------------------

replay-digests: build
	tests/replays.sh ./$(BUILD)/vexhollow tests/data/replays --update

# ---- screenshots ----------------------------------------------------------------------

screenshots: build
	cmake --build $(BUILD) -j $(JOBS) --target screenshots
	mkdir -p screenshots
	$(HEADLESS) ./$(BUILD)/tools/screenshots screenshots

# The README's picture of the arena with each player's home tile and the idol marked.
docs-pictures: screenshots
	cp screenshots/10-homes-and-idol.png docs/home-tiles.png

# ---- installing and packaging ------------------------------------------------------------

# The manifest of the last install ($(BUILD)/install_manifest.txt) is what uninstall removes.
# Installs no Debian package and calls no sudo: a missing one is named, with the command
# that installs it.
install-check-deps:
	@scripts/install-deps --check

install: install-check-deps
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target vexhollow
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(abspath $(BUILD))/install_manifest.txt" -P cmake/Uninstall.cmake

deb:
	@scripts/install-deps --package
	$(CONFIGURE_RELEASE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vexhollow
	cd $(RELEASE_BUILD) && cpack -G DEB
	@ls $(RELEASE_BUILD)/vexhollow_*.deb

# ---- Windows ------------------------------------------------------------------------------

# The static Windows libraries from Debian's sources, built once into a cache keyed by their
# Debian versions (build-windows/deps, or $VX_WINDOWS_DEPS_CACHE); the last line printed is
# the prefix.
windows-libs:
	@scripts/install-deps --windows
	@JOBS=$(JOBS) scripts/windows/build-libs

# A second run finds the libraries in the cache and only the game is built. The sheet packer
# runs here, so the Windows build holds a build of it for this machine (build-windows/host).
windows: windows-libs
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows-toolchain.cmake \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WINDOWS_PREFIX="$$(scripts/windows/build-libs --print-prefix)"
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target vexhollow
	@if [ -x scripts/windows/package ]; then scripts/windows/package $(WINDOWS_BUILD); fi

# The Windows build under Wine. The tool that prints the values the rules compute for every
# input of their finite sets is built for both and compared. When build-libs ends with status 3
# (a library's Debian sources are not delivered by the archive) no Windows game can be linked:
# every unit of the game is then compiled for Windows all the same (scripts/windows/compile-check),
# the maths tool is built alone, and the steps that need the game say SKIP.
MATHS_TOOL ?= maths_table
WINDOWS_CXX = x86_64-w64-mingw32-g++-posix

test-windows: windows-test-deps build
	cmake --build $(BUILD) -j $(JOBS) --target $(MATHS_TOOL)
	@rc=0; JOBS=$(JOBS) scripts/windows/build-libs || rc=$$?; \
	if [ $$rc = 0 ]; then \
		$(MAKE) --no-print-directory windows && \
		cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target $(MATHS_TOOL) || exit 1; \
		no_game=""; \
	elif [ $$rc = 3 ]; then \
		JOBS=$(JOBS) scripts/windows/compile-check $(WINDOWS_BUILD) && \
		$(WINDOWS_CXX) -std=c++17 -O2 -g -DNDEBUG -msse2 -mfpmath=sse -static -Isrc \
			tools/$(MATHS_TOOL).cpp src/state/same_maths.cpp -o $(WINDOWS_BUILD)/$(MATHS_TOOL).exe || exit 1; \
		no_game="no Debian sources delivered for $$(cat "$$(dirname "$$(scripts/windows/build-libs --print-prefix)")/unfetchable")"; \
	else exit $$rc; fi; \
	VX_WIN_NO_GAME="$$no_game" VX_MATHS_TOOL=$(MATHS_TOOL) tests/windows/run.sh $(BUILD) $(WINDOWS_BUILD)

windows-test-deps:
	@scripts/install-deps --windows --test

clean:
	rm -rf $(BUILD)

clean-all: clean
	rm -rf $(RELEASE_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
