# The two commands for a new machine: `make run` and `make test`.
BUILD := build
MAKEFLAGS += --no-print-directory
# The fuzzers' build (clang), which make test also runs for a short while.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 600
# Debian's Python, which has the packages, importing the project's own (tools/).
PYTHON := PYTHONPATH=$(CURDIR) /usr/bin/python3

.PHONY: run test build deps

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake --preset windows >/dev/null
	@cmake --build $(BUILD) -j$$(nproc)

# The native builds, with sanitizers (gcc) and the fuzzers (clang), are tests
# of the Windows build's ctest, which runs them beside the Wine tests.
test: build
	@cmake --build $(BUILD) -j$$(nproc) --target all_tests
	@cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

run: build
	@cmake --build $(BUILD) --target probe >/dev/null
	@$(PYTHON) tools/run.py $(BUILD)

# A longer fuzz run than make test's, FUZZ_SECONDS for each fuzzer
# (fuzz/fuzz.cmake), one after another.
.PHONY: fuzz
fuzz: deps
	@cmake --preset fuzz -DFUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$$(nproc)
	@cd $(FUZZ_BUILD) && ctest --verbose --stop-on-failure

# The benchmark against the floor and the peer: bench/RESULTS.md, docs/bench.png.
.PHONY: bench bench-scale
bench: deps
	@sh tools/install-deps.sh bench
	@cmake --preset windows -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j$$(nproc) --target bench_programs
	@$(PYTHON) bench/run.py $(BUILD)

# Payloads of 1, 64 and 256 MiB against the peer of each: bench/RESULTS-scale.md.
bench-scale: deps
	@sh tools/install-deps.sh bench
	@cmake --preset windows -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j$$(nproc) --target bench_scale_programs
	@$(PYTHON) bench/scale.py $(BUILD)
