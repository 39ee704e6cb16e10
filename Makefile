# Thin wrapper over CMake; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX   ?= clang++
SECONDS    ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
WERROR     ?= $(if $(CI),ON,OFF)
PREFIX     ?= /usr/local
CMAKE_GEN  := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)

.PHONY: build configure test test-release test-asan test-fuzz fuzz fuzz-build run install bench clean

# Configures a build folder that holds no build system yet. A configure that stopped (a package
# was missing) left only its cache: it is dropped, so that what was installed since is found.
define configure
	@test -f $(1)/build.ninja || test -f $(1)/Makefile || { rm -f $(1)/CMakeCache.txt; cmake -S . -B $(1) $(CMAKE_GEN) $(2); }
endef

configure:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_WERROR=$(WERROR))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: test-release test-asan test-fuzz

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON -DQUILLET_WERROR=$(WERROR))
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The fuzz targets: a clang build of their own with libFuzzer, AddressSanitizer and UBSan.
fuzz-build:
	@command -v $(FUZZ_CXX) >/dev/null 2>&1 || { echo "The fuzz targets need clang ($(FUZZ_CXX) not found): install clang and libclang-rt-dev, or run ./test" >&2; exit 1; }
	$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DQUILLET_FUZZ=ON -DQUILLET_TESTS=OFF -DQUILLET_WERROR=$(WERROR))
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# A few seconds of each target, its corpus and regression inputs included.
test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every target for SECONDS seconds; one line per target, non-zero when any found something.
fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD)/bin $(FUZZ_BUILD)/fuzz-work $(SECONDS)

# Builds the programs and the sample, not the tests, so that the first screen comes quickly and
# every program the README's quick start uses is there.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quillet browse debuglog vidprobe quilletdb sample_data
	cd $(BUILD)/samples && $(abspath $(BUILD))/bin/quillet trace.txt

# The programs into $(DESTDIR)$(PREFIX)/bin, their manual pages into .../share/man/man1.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

bench: build
	bench/run.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
