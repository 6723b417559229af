# Entry points: `make run` builds Release and starts Korva4; `make test` builds a
# sanitised Debug build and runs every test; `make bench` runs the benchmarks.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps run veltrum test bench release debug clean

deps:
	@bash scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

run: release
	./build/release/app/korva4/korva4

veltrum: release
	./build/release/app/veltrum/veltrum

test: debug
	ctest --test-dir build/debug --output-on-failure -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf build
