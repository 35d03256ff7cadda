# The two commands of the README. Everything else is CMake's.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: play test setup configure build build-asan format

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWILDKIN_SANITIZE=ON \
	  -DWILDKIN_DESKTOP=OFF -DWILDKIN_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# Only the two programs the play script may start, not every test and benchmark.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target wildkin wildkin-headless
	@bash scripts/play $(BUILD)

test: build build-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# clang-format (.clang-format) over every C++ file of ours.
format:
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
