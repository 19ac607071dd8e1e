# Thin wrapper over CMake. `make run` converts the bundled example into out/;
# `make test` installs what the tests need, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
LEAPSECONDS ?= /usr/share/zoneinfo/leapseconds
export LEAPSECONDS

.PHONY: all build run test deps clean bench

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf out && mkdir -p out
	cd out && ../$(BUILD)/driver/v0seed ../examples/*.v0
	@echo "miniSEED output in out/:" && ls -l out

deps:
	./scripts/install-test-deps.sh

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Benchmarks in a Release tree of their own (Google Benchmark installed if missing).
bench: deps
	@dpkg -s libbenchmark-dev >/dev/null 2>&1 || { S=""; [ "$$(id -u)" -eq 0 ] || S=sudo; \
	  $$S apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$S apt-get install -y -qq libbenchmark-dev; }
	cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DV0SEED_BUILD_BENCH=ON -DV0SEED_BUILD_TESTS=OFF
	cmake --build build-rel -j $(JOBS)
	python3 bench/bench_e2e.py --build build-rel
	build-rel/bench/bench_reader
	build-rel/bench/bench_encoder

clean:
	rm -rf $(BUILD) build-rel out
