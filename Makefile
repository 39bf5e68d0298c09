# make run   - installs what is missing, builds and starts the browser
# make test  - installs what is missing, builds and runs every test
# make build - builds only (the program is build/kalmora-browser)
# make bench - builds and runs the benchmarks in bench/

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench clean

deps:
	@./scripts/install-deps

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: deps build
	@./scripts/with-display ./$(BUILD)/kalmora-browser

test: deps build
	@./scripts/run-tests $(BUILD)

bench: deps build
	@./scripts/install-bench-deps
	@./scripts/with-display ./$(BUILD)/bench/run-benchmarks

clean:
	rm -rf $(BUILD)
