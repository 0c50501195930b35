# Thin wrapper over the CMake presets.
MACHINE ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test asan release bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: build
	./build/dev/invctl $(if $(MACHINE),--machine $(MACHINE),)

test: build
	ctest --preset dev -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

bench: release
	./build/release/bench/platform_bench

clean:
	rm -rf build
