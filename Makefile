# Two entry points: `make run` (install, build, run the main job) and `make test`
# (install, build, run every test); `make check` is the quick loop.
#
# `make test` builds a tree for each purpose, and every test runs in at least
# one of them: which, and what each runs, is in docs/tests.md ("The trees").
# The two sanitizer trees build with clang, which compiles their instrumented,
# lightly optimised objects in half the time GCC takes (the optimised tree, whose
# objects ship, stays with GCC); their warnings are clang's, a second opinion
# beside GCC's in build/.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps deps-game tests-configured build game bench test test-layers test-files test-scripts test-links test-machine \
  test-asan test-tsan check run clean fuzz test-machine-build test-asan-build test-tsan-build

all: build

# The trees' names. make reads a target's name as words, patterns and rule
# syntax, expands a '$' in it as a variable, and a recipe's shell reads it as
# words and globs, so a name either reads otherwise (`a b`, `b[1]`, `(`,
# `a:b`, `a$b`) would configure, build or run
# another folder than the one named. Every goal that builds or runs in a tree
# takes a name of the portable file name characters (letters, digits, '.',
# '_', '-') and '/', not empty and not starting with '-', and refuses any other
# before anything runs. `make clean` takes every name as it is spelt (each
# reaches its script as one shell word); it and the goals below build nothing
# in a tree, and for them a name make cannot read stands in no rule.
tree_vars     := BUILD ASAN_BUILD TSAN_BUILD FUZZ_BUILD
no_tree_goals := clean deps deps-game test-layers test-files test-scripts
shell_word     = '$(subst ','\'',$(1))'
portable      := ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-
unsafe_trees  := $(sort $(foreach v,$(tree_vars),$(if $(filter-out 1,$(words $(value $(v)))),$(v))) \
  $(shell $(foreach v,$(tree_vars),case $(call shell_word,$(value $(v))) in (''|-*|*[!$(portable)]*) echo $(v) ;; esac;)))
ifneq ($(unsafe_trees),)
ifneq ($(filter-out $(no_tree_goals),$(or $(MAKECMDGOALS),$(.DEFAULT_GOAL))),)
$(error $(foreach v,$(unsafe_trees),$(v)='$(value $(v))') refused: a goal that builds or runs in a tree takes its name of letters, digits, '.', '_', '-' and '/', not empty and not starting with '-' (make clean takes any name))
endif
endif
# The target that configures the tree VAR names, its CMakeCache.txt:
# $(call cache,VAR).
cache = $(if $(filter $(1),$(unsafe_trees)),.unread-$(1),$($(1))/CMakeCache.txt)

# The trees themselves. Every goal that builds or runs in a tree first has
# tree-VAR check the tree VAR names: a build tree of this project's, or a
# place where the build may make one (nothing there, an empty folder, or what
# make clean left of a tree), as scripts/clean-build.sh --may-build judges it;
# any other (another project's tree, the player's folder, the sources, a
# link) is refused before the goal does anything else, so that no tree is
# made among other files, which a clean of it would then remove, and no other
# project's target is built or run. Each check is the first prerequisite of
# its goals and comes before its tree's configure step; it runs under `make
# -n` as well.
tree_checks := $(addprefix tree-,$(tree_vars))
.PHONY: $(tree_checks)
$(tree_checks): tree-%:
	+@bash scripts/clean-build.sh --may-build $($*)

# The packages: the game build's own (`make run`, `make game`), and those with
# the ones the tests, the sanitizer trees and the benchmarks need (every other
# target). Installing needs root; a user with them all in place needs none.
deps:
	@bash scripts/install-deps.sh test

deps-game:
	@bash scripts/install-deps.sh game

# The tests that play the public test ROMs read them in place, from the folder
# each tree reads (scripts/check-testroms.sh): a goal that runs them stops
# here, before anything is installed or built, when they are not there.
testrom_goals := $(filter test test-machine test-asan check,$(or $(MAKECMDGOALS),$(.DEFAULT_GOAL)))
testrom_trees := $(if $(filter-out test-asan,$(testrom_goals)),$(BUILD)) $(if $(filter test test-asan,$(testrom_goals)),$(ASAN_BUILD))
ifneq ($(testrom_goals),)
ifneq ($(shell bash scripts/check-testroms.sh $(foreach t,$(testrom_trees),$(call shell_word,$(t))) || echo missing),)
$(error make $(testrom_goals) stopped before anything ran: the public test ROMs are missing (above))
endif
endif

# The optimised tree. Made for the game alone it leaves the tests out, so that
# it configures without the tests' packages; the targets that build tests in
# it switch them on. Each tree is configured only where its check lets it be
# (above).
BUILD_TESTS ?= ON
game run: BUILD_TESTS = OFF
$(call cache,BUILD): | tree-BUILD
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WERROR=ON \
	  -DKESTROVA_TESTS=$(BUILD_TESTS)

tests-configured: tree-BUILD deps $(call cache,BUILD)
	@grep -qx 'KESTROVA_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DKESTROVA_TESTS=ON

# Everything of the optimised tree but the benchmarks' links.
build: tests-configured
	cmake --build $(BUILD) -j $(JOBS)

# The game build alone, for `make run`.
game: tree-BUILD deps-game $(call cache,BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target kestrova

# The benchmarks, with link-time optimisation (the optimised tree).
bench: tree-BUILD deps $(call cache,BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target $(patsubst bench/%.cpp,%,$(wildcard bench/*.cpp))

# Each goal of `make test` ends by saying what it cost where
# KESTROVA_STAGE_COSTS names a file (.ci/run's record of its stages): the wall
# time and the processor time of everything make ran since the goal before it
# ended, or since make started (scripts/stage-cost.sh --mark, handed make's
# own id). Where the variable names no file, and in a make that another make's
# recipe started (a script row's), the line is empty.
stage_done = $(if $(and $(KESTROVA_STAGE_COSTS),$(filter 0,$(MAKELEVEL))),@bash scripts/stage-cost.sh --mark \
  $(shell echo $$PPID) $@)

# Every include points down the order of rooms (docs/design.md, "Where things live"),
# and after the build every symbol an object needs is found in its own room or
# below: in the sanitizer tree, which builds every library and every test
# program but the long machine runs, and in the optimised tree, which builds
# those.
test-layers:
	bash scripts/check-layers.sh
	$(stage_done)

# The check finds the calls planted in a tree of its own; then, the file layer
# (core/file_io.cpp) is the only room that calls the system's file functions,
# but for the exceptions the check names. The same for the scripts' pipelines:
# no reader that may stop before its writer ends, where pipefail would turn
# the writer's SIGPIPE into a failure.
test-files:
	bash tests/scripts/check_files_test.sh
	bash scripts/check-files.sh
	bash tests/scripts/check_pipes_test.sh
	bash scripts/check-pipes.sh
	$(stage_done)

# The scripts that run around the tests, each on a tree of its own: the
# command they ask whether a run lives (scripts/run-facts.sh); which
# suites scripts/test-as-user.sh runs as an ordinary user, and the check that
# .ci/run leaves the machine's folders as it found them; that what the game
# writes into its working folder is ignored by the clone; that `make clean`
# keeps the player's files; that `make run` plays headless exactly when the
# game found no display; that no script writes at a fixed name in a folder
# others may write in (ci-cost.sh's log among them); that the soak says a
# failed run and ends with its runs; what each stage of a run costs; and that
# the goals that play the public test ROMs stop before anything runs where
# those are missing.
test-scripts:
	bash tests/scripts/run_facts_test.sh
	bash tests/scripts/user_suites_test.sh
	bash tests/scripts/check_machine_test.sh
	bash tests/scripts/game_outputs_ignored_test.sh
	bash tests/scripts/make_clean_test.sh
	bash tests/scripts/make_run_test.sh
	bash tests/scripts/fixed_names_test.sh
	bash tests/scripts/soak_test.sh
	bash tests/scripts/install_deps_test.sh
	bash tests/scripts/make_testroms_test.sh
	bash tests/scripts/stage_cost_test.sh
	$(stage_done)

test-links: tree-BUILD tree-ASAN_BUILD test-machine-build test-asan-build
	bash scripts/check-layers.sh --links $(ASAN_BUILD)
	bash scripts/check-layers.sh --links $(BUILD)
	$(stage_done)

# What the optimised tree's tests need (test_machine_programs, CMakeLists.txt):
# the shipped programs, the long machine runs, the tests that run alone, and
# the benchmarks' sources.
test-machine-build: tests-configured
	cmake --build $(BUILD) -j $(JOBS) --target test_machine_programs
	$(stage_done)

# The machine runs, and the tests that hold the game to its frame rate under
# load, which do so in the optimised tree as well.
test-machine: test-machine-build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^machine$$'
	cd $(BUILD) && ctest --output-on-failure -R '$(ALONE_TESTS)' -LE '^machine$$'
	$(stage_done)

# The quick loop: the optimised tree's tests without the long machine runs.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '$(ALONE_TESTS)' -LE '^machine$$'
	cd $(BUILD) && ctest --output-on-failure -R '$(ALONE_TESTS)' -LE '^machine$$'

$(call cache,ASAN_BUILD): | tree-ASAN_BUILD
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON \
	  -DKESTROVA_WERROR_TESTS=ON

# Tests that open a GL context or talk to an X server run without the leak
# check: Mesa's drivers and the X and D-Bus client libraries keep allocations
# for the life of the process and are unloaded before the check runs, so their
# frames cannot be named in a suppression list. Address errors are still caught.
ASAN_DISPLAY_TESTS := XServer|1920x1080Server
# Tests that count the game's frames against its pacing while clients load it
# run alone: on a small machine a test running beside them takes the processor
# time the game needs.
ALONE_TESTS := ControlPortLoad
test-asan-build: tree-ASAN_BUILD deps $(call cache,ASAN_BUILD)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(stage_done)

test-asan: test-asan-build
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '$(ASAN_DISPLAY_TESTS)|$(ALONE_TESTS)' -LE '^(gui|machine)$$'
	cd $(ASAN_BUILD) && ctest --output-on-failure -R '$(ALONE_TESTS)' -LE '^(gui|machine)$$'
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -L '^gui$$'
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -R '$(ASAN_DISPLAY_TESTS)' -LE '^machine$$'
	$(stage_done)

# The replay recorder and its writer thread, the launcher's job worker and its
# per-frame poll, and the window's hand-off to its emulation thread, under
# ThreadSanitizer: a tree of its own that builds only those tests, and runs the
# ones where the threads meet (the long machine runs stay with the optimised tree).
$(call cache,TSAN_BUILD): | tree-TSAN_BUILD
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_LTO=OFF \
	  -DKESTROVA_QUICK_BUILD=ON -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread

test-tsan-build: tree-TSAN_BUILD deps $(call cache,TSAN_BUILD)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target replay_tests launcher_job_tests emu_thread_tests \
	  launcher_mods_job_tests
	$(stage_done)

test-tsan: test-tsan-build
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/replay_tests \
	  --gtest_filter='-ReplaySegments.SegmentLength*:ReplaySegments.Oldest*'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/launcher_job_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/launcher_mods_job_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/emu_thread_tests
	$(stage_done)

test: tree-BUILD tree-ASAN_BUILD tree-TSAN_BUILD test-layers test-files test-scripts test-machine test-asan test-links test-tsan

# Every fuzz target of the outside-input readers, in a clang tree of its own with
# AddressSanitizer and UndefinedBehaviorSanitizer: each runs FUZZ_RUNS inputs (at
# most FUZZ_SECONDS) over a temporary copy of its seed corpus. Not part of `make
# test`, which only replays the seed corpora.
FUZZ_RUNS    ?= 100000
FUZZ_SECONDS ?= 2

$(call cache,FUZZ_BUILD): | tree-FUZZ_BUILD
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTROVA_FUZZ=ON -DKESTROVA_SANITIZE=ON -DKESTROVA_TESTS=OFF

fuzz: tree-FUZZ_BUILD deps $(call cache,FUZZ_BUILD)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	bash tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_RUNS) $(FUZZ_SECONDS)

# The game build on its default content, in its window or else headless, as
# the README's "Playing" says; scripts/make-run.sh tells the two apart.
run: tree-BUILD game
	@bash scripts/make-run.sh $(BUILD)

# What the build made goes; the files the player's programs keep beside their
# executables in a tree's app/ folder (config.ini, saves/, the replays, the
# launcher's files) stay. Only build trees are cleaned: a name that is there
# and is no tree of this project's build (the player's folder, a source
# folder, the checkout, a file, a link) is refused, and then nothing is
# removed (scripts/clean-build.sh says what a tree is).
# Each tree's name reaches the script as one word, as it is spelt (a space, a
# glob's characters and a quote in it included).
# Each name goes to the script in the environment, as it is spelt: make
# neither expands a '$' in it nor cuts a recipe line at a line feed in it.
clean: export clean_trees_BUILD := $(value BUILD)
clean: export clean_trees_ASAN_BUILD := $(value ASAN_BUILD)
clean: export clean_trees_TSAN_BUILD := $(value TSAN_BUILD)
clean: export clean_trees_FUZZ_BUILD := $(value FUZZ_BUILD)
clean:
	bash scripts/clean-build.sh "$$clean_trees_BUILD" "$$clean_trees_ASAN_BUILD" "$$clean_trees_TSAN_BUILD" \
	  "$$clean_trees_FUZZ_BUILD"
