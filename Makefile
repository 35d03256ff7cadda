# The two commands of the README. Everything else is CMake's.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
# Emscripten's JavaScript optimiser finds Debian's acorn here.
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: play test setup configure build build-asan format web serve-web test-web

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

# The game in a browser: $(WEB_BUILD)/site (index.html, wildkin.js, .wasm, .data) for any static
# web server. The libraries it compiles itself are fetched once into $(WEB_BUILD)/deps.
web:
	@bash scripts/setup web
	@bash scripts/web-deps $(WEB_BUILD)/deps
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target wildkin-web
	@echo "web: built $(WEB_BUILD)/site; 'make serve-web' serves it at http://127.0.0.1:8080/"

# Serves the browser build on this machine (http://127.0.0.1:8080/).
serve-web: web
	@node web/serve.mjs $(WEB_BUILD)/site 8080

# The browser build in Debian's headless chromium, driven over the DevTools protocol.
test-web: web
	@cd web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null
	@node web/test-web.mjs $(WEB_BUILD)/site
