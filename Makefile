# Ravoline: `make run` opens the app, `make test` runs every test layer, `make bench` the benchmarks.
BUILD := build
JOBS ?= 2

.PHONY: deps page build run test e2e bench clean check-native check-page check-e2e

deps:
	@scripts/install-deps

page: deps
	cd ui && npm run build --silent

build: page
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/ravoline

test: build
	$(MAKE) --no-print-directory check-native check-page check-e2e

# The end-to-end tests alone (after a build).
e2e: build
	$(MAKE) --no-print-directory check-e2e

check-native:
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

check-page:
	cd ui && npx tsc --noEmit -p . && npx vitest run

check-e2e:
	scripts/run-e2e

# The native commands, then one spin in the real window.
bench: build
	./$(BUILD)/ravoline_bench
	cd ui && ../scripts/with-xvfb node bench/window-spin.mjs

clean:
	rm -rf $(BUILD) ui/dist
