# Ravoline: `make run` opens the app, `make test` runs every test layer, `make bench` the benchmarks.
BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS ?= 2
FUZZ_SECONDS ?= 600

.PHONY: deps page build sanitize-build run test e2e bench fuzz clean check-native check-sanitize check-fuzz \
        check-page check-e2e

deps:
	@scripts/install-deps

page: deps
	cd ui && npm run build --silent

build: page
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# The checking build (clang): core, CLI and native tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the libFuzzer target of tests/fuzz.
sanitize-build: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DRAVOLINE_SANITIZE=ON -DRAVOLINE_APP=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)

run: build
	./$(BUILD)/ravoline

test: build sanitize-build
	$(MAKE) --no-print-directory check-native check-sanitize check-fuzz check-page check-e2e

# Fuzzes the dispatcher for FUZZ_SECONDS: `make fuzz FUZZ_SECONDS=3600`.
fuzz: sanitize-build
	tests/fuzz/run $(SANITIZE_BUILD) $(FUZZ_SECONDS)

# The end-to-end tests alone (after a build).
e2e: build
	$(MAKE) --no-print-directory check-e2e

check-native:
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

check-sanitize:
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# The regression corpus, then two minutes of fuzzing.
check-fuzz:
	tests/fuzz/run $(SANITIZE_BUILD) 120

check-page:
	cd ui && npx tsc --noEmit -p . && npx vitest run

check-e2e:
	scripts/run-e2e

# The native commands, then one spin in the real window.
bench: build
	./$(BUILD)/ravoline_bench
	cd ui && ../scripts/with-xvfb node bench/window-spin.mjs

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) ui/dist
