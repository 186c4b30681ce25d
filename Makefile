# Two entry points: `make run` (install, build, run the main job) and `make test`
# (install, build, run every test). Sanitizer builds of the loader and board tests
# run as part of `make test` (the long test-ROM runs only in the normal build).
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build test test-asan test-tsan run clean fuzz

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON

# Tests that open a GL context or talk to an X server run without the leak
# check: Mesa's drivers and the X and D-Bus client libraries keep allocations
# for the life of the process and are unloaded before the check runs, so their
# frames cannot be named in a suppression list. Address errors are still caught.
ASAN_DISPLAY_TESTS := XServer|1920x1080Server
test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^Roms/|WholeSuite|$(ASAN_DISPLAY_TESTS)' -LE '^gui$$'
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -L '^gui$$'
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -R '$(ASAN_DISPLAY_TESTS)'

# The replay recorder and its writer thread, the launcher's job worker and its
# per-frame poll, and the window's hand-off to its emulation thread, under
# ThreadSanitizer: a tree of its own that builds only those tests, and runs the
# ones where the threads meet (the long machine runs stay with the normal build).
$(TSAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_LTO=OFF \
	  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread

test-tsan: deps $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target replay_tests launcher_job_tests emu_thread_tests \
	  launcher_mods_job_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/replay_tests \
	  --gtest_filter='-ReplayCheckpoint.*:ReplaySegments.SegmentLength*:ReplaySegments.Oldest*'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/launcher_job_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/launcher_mods_job_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/emu_thread_tests

test: build test-asan test-tsan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target of the outside-input readers, in a clang tree of its own with
# AddressSanitizer and UndefinedBehaviorSanitizer: each runs FUZZ_RUNS inputs (at
# most FUZZ_SECONDS) over a temporary copy of its seed corpus. Not part of `make
# test`, which only replays the seed corpora.
FUZZ_BUILD   ?= build-fuzz
FUZZ_RUNS    ?= 100000
FUZZ_SECONDS ?= 2

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTROVA_FUZZ=ON -DKESTROVA_SANITIZE=ON -DKESTROVA_TESTS=OFF

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	bash tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_RUNS) $(FUZZ_SECONDS)

# The game build on its default content, the demo cartridge: in its window when
# a display is there, else (or when the window cannot open, exit 1, or the
# launcher cannot, exit 2) headless for 300 frames (five seconds of play) with
# the last picture in $(BUILD)/kestrova-demo.png.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/host/kestrova; rc=$$?; \
	  if [ $$rc -ne 1 ] && [ $$rc -ne 2 ]; then exit $$rc; fi; \
	fi; \
	echo "make run: no display found; running the game headless instead (picture in $(BUILD)/kestrova-demo.png)"; \
	$(BUILD)/host/kestrova --frames 300 --screenshot $(BUILD)/kestrova-demo.png && \
	echo "kestrova: screenshot written to $(BUILD)/kestrova-demo.png"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
