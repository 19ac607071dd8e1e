# Thin wrapper over CMake. `make run` converts the bundled example into out/;
# `make test` installs what the tests need, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
LEAPSECONDS ?= /usr/share/zoneinfo/leapseconds
export LEAPSECONDS

.PHONY: all build run test deps clean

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

clean:
	rm -rf $(BUILD) out
