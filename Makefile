# Entry points: `make run` builds the Release programs and starts Korva4; `make test` builds a
# sanitised Debug build of the tests and runs them; `make bench` builds and runs the
# benchmarks; `make release` builds everything in Release.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps programs run veltrum test bench release debug clean

deps:
	@bash scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Korva4, Veltrum, the demonstration element and the tools, without tests or benchmarks.
programs: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target programs

# The test programs and what they link, nothing else.
debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target all_tests

run: programs
	./build/release/app/korva4/korva4

veltrum: programs
	./build/release/app/veltrum/veltrum

# Every test program runs whole, each in one process (the tests labelled "case", the same tests
# one process each, are left to runs by name: cmake/Korva.cmake), beside the end-to-end walks.
# One slot more than cores: the virtual-display tests run one at a time and spend most of their
# minutes waiting for windows, so the other tests keep every core busy beside them.
test: debug
	ctest --test-dir build/debug --output-on-failure -LE case -j $$(( $(JOBS) + 1 ))

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target benchmarks
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || true; done
	@# The memory of the real program holding 1, 16 and 128 maximum elements.
	@bash scripts/measure-memory build/release || true
	@# The filter dialog and a filter change in the real program on a virtual display, timed from
	@# the key to the last painted pixel (where xvfb-run and xdotool are installed).
	@bash scripts/measure-waits build/release || true
	@# Start-up of the real program against a bare window drawing one label, each in its own
	@# process, timed from the start to the last painted pixel.
	@bash scripts/measure-startup build/release || true

clean:
	rm -rf build
