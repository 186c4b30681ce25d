# Two entry points: `make run` (install, build, run the main job) and `make test`
# (install, build, run every test). Sanitizer builds of the loader and board tests
# run as part of `make test` (the long test-ROM runs only in the normal build).
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build test test-asan run clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^Roms/|WholeSuite'

test: build test-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo cartridge headless for 300 frames (five seconds of play); the last
# picture goes to $(BUILD)/kestrova-demo.png.
run: build
	$(BUILD)/host/kestrova-interp $(BUILD)/demo/kestrova-demo.nes --frames 300 --screenshot $(BUILD)/kestrova-demo.png
	@echo "kestrova: screenshot written to $(BUILD)/kestrova-demo.png"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
