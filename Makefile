# Ravoline: `make run` opens the app, `make test` runs every test layer, `make bench` the benchmarks,
# `make package` builds the Debian package.
BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS ?= 2
NODE := scripts/with-node

# The page is rebuilt only when a file it is built from (its lock included), the cloud functions' logic
# it shares or a build-time setting changed, and the program only when its sources did: an unchanged
# tree starts at once. Tests, the end-to-end tests, the window benchmark and what the build writes are
# not among the page's files (the emoji cut reads the same files, ui/emojiFont.ts).
PAGE_SOURCES := $(shell find ui firebase/functions/src \( -path ui/node_modules -o -path ui/dist -o -path ui/e2e \
                  -o -path ui/bench -o -name '.*' \) -prune -o -type f ! -name '*.test.ts' -print)
SETTINGS := $(BUILD)/settings.sha256
# Ninja: a build with nothing to do returns at once, so `make run` on an unchanged tree opens the window
# almost as soon as the app started directly.
GENERATOR := Ninja

# The dependency check runs again only when its inputs changed, or when what it installs into the tree
# is gone (the page's packages, build/node with the build folder) or the pinned Node.js is asked for.
# A Debian package removed by hand meanwhile is found at the next change of these inputs.
DEPS_STAMP := $(BUILD)/deps.stamp
DEPS_INPUTS := scripts/install-deps scripts/node-toolchain/package.json scripts/node-toolchain/package-lock.json \
               ui/package-lock.json
FUZZ_SECONDS ?= 600

.PHONY: deps page build app sanitize-build run test e2e bench fuzz package clean check-native check-sanitize \
        check-fuzz check-page check-e2e check-package FORCE

deps: $(DEPS_STAMP)

$(DEPS_STAMP): $(DEPS_INPUTS) $(if $(wildcard ui/node_modules/.ravoline-lock),,FORCE) \
               $(if $(RAVOLINE_PINNED_NODE),FORCE)
	@scripts/install-deps
	@mkdir -p $(BUILD) && touch $@

# A digest of the build-time settings, rewritten only when they change (never the values themselves).
$(SETTINGS): FORCE
	@mkdir -p $(BUILD)
	@env | grep -E '^RAVOLINE_(FIREBASE_[A-Z_]+|SITE_URL)=' | sort | sha256sum > $@.new
	@if cmp -s $@.new $@; then rm $@.new; else mv $@.new $@; fi

ui/dist/index.html: $(PAGE_SOURCES) $(SETTINGS) | deps
	cd ui && ../$(NODE) npm run build --silent

page: ui/dist/index.html

# The generator the build folder is set up with, rewritten only when it changes.
$(BUILD)/generator: FORCE
	@mkdir -p $(BUILD)
	@echo '$(GENERATOR)' > $@.new
	@if cmp -s $@.new $@; then rm $@.new; else mv $@.new $@; fi

# A build folder set up with another generator is set up afresh (cmake refuses to switch in place).
$(BUILD)/configured: $(SETTINGS) $(BUILD)/generator | deps
	@if [ -f $(BUILD)/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=$(GENERATOR)' $(BUILD)/CMakeCache.txt; then \
	  rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles; fi
	cmake -S . -B $(BUILD) -G '$(GENERATOR)' -DCMAKE_BUILD_TYPE=Release
	@touch $@

build: page $(BUILD)/configured
	cmake --build $(BUILD) -j$(JOBS)

# The app alone (the tests, tools and benchmarks are left to `make build`).
app: page $(BUILD)/configured
	cmake --build $(BUILD) -j$(JOBS) --target ravoline

# The checking build (clang): core, CLI and native tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the libFuzzer target of tests/fuzz.
sanitize-build: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DRAVOLINE_SANITIZE=ON -DRAVOLINE_APP=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)

run: app
	./$(BUILD)/ravoline

test: build sanitize-build
	$(MAKE) --no-print-directory check-native check-sanitize check-fuzz check-page check-e2e check-package

# Fuzzes the dispatcher for FUZZ_SECONDS: `make fuzz FUZZ_SECONDS=3600`.
fuzz: sanitize-build
	tests/fuzz/run $(SANITIZE_BUILD) $(FUZZ_SECONDS)

# The end-to-end tests alone (after a build).
e2e: build
	$(MAKE) --no-print-directory check-e2e

package: build
	cd $(BUILD) && cpack -G DEB

check-native:
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

check-sanitize:
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# The regression corpus, then two minutes of fuzzing.
check-fuzz:
	tests/fuzz/run $(SANITIZE_BUILD) 120

# Types, the folder rules (ui/.dependency-cruiser.cjs), then the page's unit tests.
check-page:
	cd ui && ../$(NODE) npx tsc --noEmit -p . \
	  && ../$(NODE) npx depcruise --config .dependency-cruiser.cjs . \
	  && ../$(NODE) npx vitest run

check-e2e:
	scripts/run-e2e

# Builds the package, validates it and runs the installed app (scripts/test-package).
check-package: package
	scripts/test-package

# The native commands, the spin log at 100,000 spins, then one spin in the real window.
bench: build
	./$(BUILD)/ravoline_bench
	cd ui && ../$(NODE) npx vitest bench --run bench/spinLog.bench.ts
	cd ui && ../scripts/with-xvfb ../$(NODE) node bench/window-spin.mjs

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) ui/dist
