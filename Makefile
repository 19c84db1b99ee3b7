# Two commands do all the set-up: `make test` and `make run`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
FAKE_PORT ?= 9100
# The integration tests run real servers and programs side by side; on a
# loaded machine one may miss a deadline. A test that fails is run once more
# (and reported); one that fails twice fails the run.
CTEST_REPEAT ?= --repeat until-pass:2
# The tests that run their cases on virtual X servers of their own, framed by
# a window manager (label "screen"), wait on them for most of their time: the
# six screens run side by side, beside JOBS other tests
# (scripts/ctest-resources.sh). The other tests under a virtual X server are
# short and take a processor slot.
SCREEN_JOBS ?= 6

.PHONY: deps configure build build-demo test test-whole run run-config bench clean sanitize-build fuzz fuzz-campaign sanitize tsan

# Sanitizer builds (clang): one ASan + UBSan build serves the fuzz targets
# and the sanitized test suite; ThreadSanitizer has a build of its own.
SAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_SECONDS ?= 300
CLANG_CMAKE = -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only"
# Left out of the sanitized runs: the end-to-end tests under a virtual X
# server and the Python tests of the test peers (no code of ours to check).
# The window sweeps run there on 1024x768 (and the main window's panel on
# 800x600 too): on the other screens they take the same code paths with other
# sizes, at twice the time under the sanitizers; `make test` runs them all.
SAN_SKIP_LABELS ?= e2e|slow
SAN_SKIP_TESTS ?= ^tools_|^client_(mainwindowpanel_xcb|screensweep|ontopwindows)_(800x600|1280x720|1366x768|1920x1080|2560x1440)$$

deps:
	bash scripts/install-deps.sh

# clang: with its precompiled headers the build takes a third of GCC's time.
# COMPILER_CMAKE= builds with the system's default compiler instead.
COMPILER_CMAKE ?= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(COMPILER_CMAKE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	bash scripts/ctest-resources.sh $(BUILD_DIR)/ctest-resources.json $(JOBS) $(SCREEN_JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $$(($(JOBS) + $(SCREEN_JOBS))) \
	  --resource-spec-file ctest-resources.json --timeout 600 $(CTEST_REPEAT)

# Each test program once more, all its cases in one process: a case that
# leaves process-wide state changed fails the next one (CTest runs every case
# in a process of its own).
test-whole: build
	bash scripts/run-whole.sh $(BUILD_DIR) $(JOBS)

bench: build
	for b in $(BUILD_DIR)/bench/*_bench; do $$b; done

# The demonstration builds only what it runs (the target orvel_demo: the two
# programs, the demo plan, the demo map plug-in), none of the tests.
build-demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target orvel_demo

run: build-demo
	bash scripts/run-client.sh $(BUILD_DIR) $(FAKE_PORT)

# OrvelConfig on the demonstration's settings, with the stand-in translation
# download server (TRS_PORT, 9480) for its download.
run-config: build-demo
	bash scripts/run-client.sh --config $(BUILD_DIR) $(FAKE_PORT)

sanitize-build: deps
	cmake -S . -B $(SAN_DIR) $(CLANG_CMAKE) -DORVEL_FUZZ=ON
	cmake --build $(SAN_DIR) -j $(JOBS)

# Every fuzz target over its kept inputs and a fixed number of runs from a
# fixed seed (FUZZ_RUNS, FUZZ_SEED; a target's own -runs= in its .options):
# the same tree gives the same answer. Fails on any finding.
fuzz: sanitize-build
	bash scripts/fuzz-run.sh $(SAN_DIR) fixed $(JOBS)

# A longer search: every fuzz target for FUZZ_SECONDS from a random seed,
# which the output names. Not part of CI.
fuzz-campaign: sanitize-build
	bash scripts/fuzz-run.sh $(SAN_DIR) campaign $(FUZZ_SECONDS) $(JOBS)

# The test suite under AddressSanitizer + UndefinedBehaviorSanitizer.
# Not with the screens in slots of their own: under the sanitizers they
# compute twice as long, and six of them beside JOBS other tests starve the
# tests that time their own event loop.
sanitize: sanitize-build
	cd $(SAN_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -LE '$(SAN_SKIP_LABELS)' -E '$(SAN_SKIP_TESTS)' $(CTEST_REPEAT)

# The tests labelled "threads" under ThreadSanitizer (only their programs are built).
tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CLANG_CMAKE) -DORVEL_SANITIZE=thread
	bash scripts/tsan-run.sh $(TSAN_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR) $(TSAN_DIR)
