# Thin wrapper over CMake. `make run` builds the three programs, v0seed,
# v0stationxml and v0quakeml (a C++17 compiler, CMake and make are all they need), and
# converts the bundled example into out/; `make test` installs what the tests
# need, builds with the tests (-DV0SEED_BUILD_TESTS=ON) and runs every test;
# `make check` runs all but the slow ones.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
LEAPSECONDS ?= /usr/share/zoneinfo/leapseconds
export LEAPSECONDS

.PHONY: all build converter programs fixtures build-tests run check test deps test-deps clean \
	test-sanitize test-valgrind fuzz-smoke test-cross test-threads bench

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
# the first report ends the test that made it.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Memcheck over every run of v0seed in the end-to-end tests (label e2e). Any
# error or any byte still allocated at exit, reachable or not, changes the exit
# status and adds lines to standard error, so the test fails.
VALGRIND ?= valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
	--errors-for-leak-kinds=all --suppressions=$(CURDIR)/tests/valgrind.supp

all: build

# Whatever the build folder is configured for (the converter alone, unless
# V0SEED_BUILD_TESTS=ON was asked for).
build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The converter alone, also in a build folder configured with the tests.
converter:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target v0seed

# The three programs, v0seed, v0stationxml and v0quakeml, without the tests.
programs:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target v0seed v0stationxml v0quakeml

# The converter and the generated fixtures (tests/support/recordings.cpp),
# written into $(BUILD)/fixtures, for the scripts that run the converter on
# them (make test-cross).
fixtures:
	cmake -S . -B $(BUILD) -DV0SEED_BUILD_FIXTURES=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target v0seed v0seed_fixtures

build-tests: deps
	cmake -S . -B $(BUILD) -DV0SEED_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: programs
	rm -rf out && mkdir -p out
	cd out && ../$(BUILD)/driver/v0seed ../examples/*.v0
	@echo "miniSEED output in out/:" && ls -l out
	@echo "v0stationxml: $(BUILD)/driver/v0stationxml"
	@echo "v0quakeml: $(BUILD)/driver/v0quakeml"

deps:
	./scripts/install-test-deps.sh

# Every package make test needs, checked before anything is built: without
# root or sudo, the missing ones are listed and make stops.
test-deps:
	./scripts/apt-ensure.sh $$(./scripts/install-test-deps.sh --list) \
	  $$(./scripts/install-fuzz-deps.sh --list) $$(./scripts/install-cross-deps.sh --list)

# The quick loop while changing the code: the build with the tests, then
# every test but those labelled slow (the lone clone, the installed tree and
# the man pages), which make test runs.
check: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE slow

test: test-deps
	$(MAKE) build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize test-threads test-valgrind fuzz-smoke test-cross

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DV0SEED_BUILD_TESTS=ON -DV0SEED_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The converter alone built with ThreadSanitizer (-DV0SEED_TSAN=ON), run on
# each scenario of tests/e2e/jobs_scenarios.txt (the table jobs_test runs in
# ctest too) with --jobs 1, 2, 3 and 8: every run must give the --jobs 1
# run's files, messages and exit status, and none may make a report
# (scripts/test-threads.sh).
TSAN_BUILD ?= build-tsan

test-threads:
	./scripts/test-threads.sh $(TSAN_BUILD) $(JOBS)

test-valgrind: build-tests
	V0SEED_E2E_WRAPPER="$(VALGRIND)" ctest --test-dir $(BUILD) -L e2e --output-on-failure -j $(JOBS)

# The fuzz targets built with clang and the sanitizers, each run briefly on
# its seed corpus (docs/fuzzing.md); fails on any finding.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 25

fuzz-smoke:
	./scripts/install-fuzz-deps.sh
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DV0SEED_BUILD_FUZZ=ON \
	  -DV0SEED_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_v0_reader fuzz_leapseconds fuzz_record_index \
	  fuzz_compressed_input
	./scripts/fuzz-smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Benchmarks in a Release tree of their own (Google Benchmark installed if missing).
bench: deps
	./scripts/apt-ensure.sh libbenchmark-dev
	cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DV0SEED_BUILD_BENCH=ON -DV0SEED_BUILD_TESTS=OFF
	cmake --build build-rel -j $(JOBS)
	python3 bench/bench_e2e.py --build build-rel
	build-rel/bench/bench_reader
	build-rel/bench/bench_encoder

# The converter cross-built for aarch64 (portable loops, no SSE2 or AVX2) and
# for big-endian s390x, run under qemu-user on the generated recordings (and
# the real ones when CMake finds them), the example and the small fixtures:
# every file written must be the native build's, byte for byte
# (scripts/test-cross.sh; installs the cross compilers and qemu-user).
CROSS_BUILD ?= build-cross

test-cross: fixtures
	./scripts/install-cross-deps.sh
	./scripts/test-cross.sh $(BUILD) $(CROSS_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(CROSS_BUILD) build-rel out
