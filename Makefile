# The two commands for a new machine: `make run` and `make test`.
BUILD := build
MAKEFLAGS += --no-print-directory
# The native builds: sanitized unit tests (gcc) and the fuzzers (clang).
HOST_BUILD := build-host
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 600

.PHONY: run test build deps

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake --preset windows >/dev/null
	@cmake --build $(BUILD) -j$$(nproc)

test: build
	@cmake --build $(BUILD) -j$$(nproc) --target all_tests
	@cd $(BUILD) && ctest --output-on-failure -j$$(nproc)
	@cmake --preset host >/dev/null
	@cmake --build $(HOST_BUILD) -j$$(nproc) --target pure_tests
	@cd $(HOST_BUILD) && ctest --output-on-failure
	@cmake --preset fuzz >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$$(nproc)
	@cd $(FUZZ_BUILD) && ctest --output-on-failure -j2

run: build
	@cmake --build $(BUILD) --target probe >/dev/null
	@/usr/bin/python3 tools/run.py $(BUILD)

# A longer fuzz run than make test's, FUZZ_SECONDS for each fuzzer.
.PHONY: fuzz
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$$(nproc)
	@for reader in layout bmp packed seal; do fuzz/run.sh $(FUZZ_BUILD)/fuzz_$$reader $(FUZZ_SECONDS) || exit 1; done

# The benchmark against the floor and the peer: bench/RESULTS.md, docs/bench.png.
.PHONY: bench
bench: deps
	@sh tools/install-deps.sh bench
	@cmake --preset windows -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j$$(nproc) --target bench_programs
	@/usr/bin/python3 bench/run.py $(BUILD)
