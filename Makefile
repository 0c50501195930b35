# Thin wrapper over the CMake presets.
MACHINE ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
# Set FUZZ_RUNS for a fixed, repeatable number of runs with a fixed seed instead.
FUZZ_RUNS ?=

.PHONY: all deps build run test sweep asan clang release bench fuzz naming clean

# `make` alone builds everything and runs every test, as `make test` does.
all: test

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# Only what invctl needs: the tests and benchmarks are left for `make test`.
run: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target invctl
	./build/dev/invctl $(if $(MACHINE),--machine $(MACHINE),)

# The spreadsheet programs the read-back tests open the exports in, too.
test: build
	@bash scripts/install-deps.sh readers
	ctest --preset dev -j $(JOBS)

# The fault sweep with every N (the normal test run tries a sample) and the
# kill test with more runs.
sweep: build
	INVCTL_FULL_SWEEP=1 INVCTL_NO_DISK_FLUSH=1 ./build/dev/tests/test_e2e --gtest_filter='FaultSweep.*:KillTest.*'

asan: deps
	@bash scripts/install-deps.sh readers
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The same build and tests with clang, its warnings errors too.
clang:
	@bash scripts/install-deps.sh clang
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The posting benchmark compares with ledger, installed here when missing.
bench: release
	@bash scripts/install-deps.sh bench
	./build/release/bench/platform_bench
	./build/release/bench/posting_bench
	./build/release/bench/key_bench

# Every libFuzzer target for FUZZ_SECONDS each, on its own corpus.
fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@for t in build/fuzz/fuzz/*_fuzz; do \
	  n=$$(basename $$t); mkdir -p build/fuzz/corpus/$$n; \
	  echo "fuzzing $$n"; \
	  $$t $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS) -seed=1,-max_total_time=$(FUZZ_SECONDS)) -artifact_prefix=build/fuzz/ build/fuzz/corpus/$$n 2>build/fuzz/$$n.log \
	    || { tail -40 build/fuzz/$$n.log; exit 1; }; \
	  tail -1 build/fuzz/$$n.log; \
	done

# The naming the design states (.clang-tidy) over every file the dev build
# compiles, with clang-tidy.
naming:
	@bash scripts/install-deps.sh naming
	cmake --preset dev
	bash scripts/check-naming.sh build/dev

clean:
	rm -rf build
