# The developer's entry points; `make` alone, or `make help`, lists them.
BUILD := build
MAKEFLAGS += --no-print-directory
# The fuzzers' build (clang), which make test also runs for a short while,
# beside the native build with sanitizers (gcc).
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 600
NATIVE_BUILDS := build-host $(FUZZ_BUILD)
# Debian's Python, which has the packages, importing the project's own (tools/).
PYTHON := PYTHONPATH=$(CURDIR) /usr/bin/python3

.DEFAULT_GOAL := help
.PHONY: help run test build deps clean fuzz bench

help:
	@echo "make run      installs what is missing, builds, and starts the installer under Wine"
	@echo "make test     installs what is missing, builds, and runs every test"
	@echo "make build    builds $(BUILD)/VelkorinSetup.exe"
	@echo "make deps     installs the Debian packages that are missing"
	@echo "make fuzz     runs each fuzzer for FUZZ_SECONDS (default $(FUZZ_SECONDS))"
	@echo "make bench    measures the installer against its floors and NSIS: bench/RESULTS.md"
	@echo "make clean    removes the build trees, $(BUILD) $(NATIVE_BUILDS), with the tests' Wine prefixes"
	@echo "One test: cd $(BUILD) && ctest -R NAME (README.md, Tests)."

# A target that is none of these is named, with the list.
.DEFAULT:
	@echo "make: there is no target '$@'." >&2
	@$(MAKE) help >&2
	@exit 1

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

clean:
	@$(PYTHON) -m tools.testing.prefixes clean $(BUILD) $(NATIVE_BUILDS)

# A longer fuzz run than make test's, FUZZ_SECONDS for each fuzzer
# (fuzz/fuzz.cmake), one after another.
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
