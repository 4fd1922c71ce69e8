# The two commands for a new machine: `make run` and `make test`.
BUILD := build
MAKEFLAGS += --no-print-directory

.PHONY: run test build deps

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake --preset windows >/dev/null
	@cmake --build $(BUILD) -j$$(nproc)

test: build
	@cmake --build $(BUILD) -j$$(nproc) --target all_tests
	@cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

run: build
	@cmake --build $(BUILD) --target probe >/dev/null
	@/usr/bin/python3 tools/run.py $(BUILD)
