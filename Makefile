# Thin wrapper over CMake. `make run` converts the bundled example into out/;
# `make test` installs what the tests need, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
LEAPSECONDS ?= /usr/share/zoneinfo/leapseconds
export LEAPSECONDS

.PHONY: all build run test deps clean fuzz-smoke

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
	$(MAKE) fuzz-smoke

# The fuzz targets built with clang and the sanitizers, each run briefly on
# its seed corpus (docs/fuzzing.md); fails on any finding.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 25

fuzz-smoke:
	./scripts/install-fuzz-deps.sh
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DV0SEED_BUILD_FUZZ=ON \
	  -DV0SEED_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_v0_reader fuzz_leapseconds
	./scripts/fuzz-smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) out
