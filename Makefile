# Host build of tavik: `make` builds build/tavik, the host library and the
# tests; `make test` runs every test, once plainly and once under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the concurrency test
# under ThreadSanitizer; `make demo` runs the tool on the bundled example.
# Each other target says what it does where it is defined.

BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
FUZZ_TIME  ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps test test-plain test-san test-tsan demo boards format tidy clean
.PHONY: fuzz kernel kernel-test kernel-checks kernel-intree bench
.PHONY: kernel-debug kernel-test-debug kernel-db kernel-drivers

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@./scripts/install-deps.sh

test: test-plain test-san test-tsan

test-plain: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: deps
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DTAVIK_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# Readers on many threads while the log mask changes, under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DTAVIK_TSAN=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target concurrency_test
	ctest --test-dir $(BUILD_TSAN) --output-on-failure --no-tests=error -R '^concurrency[.]'

# Every libFuzzer target for FUZZ_TIME seconds, built with clang.
fuzz: deps
	@./scripts/install-deps.sh libclang-rt-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target blob_fuzzer readers_fuzzer kstrtoint_fuzzer
	./scripts/fuzz.sh $(BUILD_FUZZ) $(FUZZ_TIME)

demo: all
	./scripts/demo.sh $(BUILD)/tavik

# Every arm64 board tree of Linux 6.1 (downloaded once into the cache),
# loaded as the kernel build compiles it: "N loaded, M failed".
boards: all
	JOBS=$(JOBS) ./scripts/boards.sh $(BUILD)/tavik

# A small matrix: two real Linux 6.1 drivers over three vendors' arm64
# boards, its JUnit file read by junitparser and its SARIF file validated
# against the SARIF 2.1.0 schema.
matrix-ci: all
	JOBS=$(JOBS) ./scripts/matrix/ci.sh $(BUILD)/tavik

# Every power-supply driver of Linux 6.1 with a match table (or an MFD cell)
# against every arm64 board of 6.1, with the kernel's own headers: prints
# the summary, writes $(BUILD)/audit/audit.json and audit.sarif.
audit: all
	JOBS=$(JOBS) ./scripts/matrix/audit.sh $(BUILD)/tavik

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

tidy: all
	git ls-files 'src/*.cpp' 'host/*.cpp' 'tools/*.cpp' 'tools/*/*.cpp' | xargs clang-tidy -p $(BUILD) --quiet

# tavik.ko for Debian's arm64 Linux 6.1 (downloaded into build/kernel), with
# its footprint checked.
kernel:
	./scripts/kernel/build.sh $(BUILD)/kernel

# The case table and the calls generated from SEED inside that kernel under
# QEMU, compared with the host; the kernel's checks first, so that the run's
# "N passed, M failed" is the last line.
SEED ?= 1
kernel-test: all
	./scripts/kernel/checks.sh
	SEED=$(SEED) ./tests/kernel/run.sh $(BUILD)

# kernel-doc and checkpatch.pl of Linux 6.1 over the header and the C files.
kernel-checks:
	./scripts/kernel/checks.sh

# tavik built inside a Linux 6.1 source tree as the README's in-tree section
# says, with modpost checking it against vmlinux.
kernel-intree:
	JOBS=$(JOBS) ./scripts/kernel/intree.sh >/dev/null

# What tavik costs: arm64 instruction counts beside a plain-C reference, the
# module's footprint and the host figures, as one table of goals.
bench: all
	./scripts/bench/run.sh $(BUILD)

# Our own debug kernels (KASAN with gcc; shadow call stack and kCFI with
# clang; both with real node references and KUnit), cached in the user's
# cache folder.
kernel-debug:
	JOBS=$(JOBS) ./scripts/kernel/debug-kernel.sh gcc
	JOBS=$(JOBS) ./scripts/kernel/debug-kernel.sh clang

# The case table as a KUnit suite inside both debug kernels.
kernel-test-debug:
	JOBS=$(JOBS) ./tests/kunit/run.sh $(BUILD)/kernel-debug

# A Linux 6.1 arm64 build folder (defconfig, prepared, the power-supply
# drivers the tests read built) whose compile_commands.json gives
# `tavik check -p` the kernel's own flags; cached in the user's cache folder.
kernel-db:
	JOBS=$(JOBS) ./scripts/kernel/kbuild-db.sh

# Real Linux 6.1 drivers, unmodified, checked against real arm64 boards with
# the kernel's flags: what the kernel does on each board, and every value
# against fdtget.  One line per difference, then "N cases as the kernel, M
# differ".
kernel-drivers: all
	@out=$$(JOBS=$(JOBS) ./scripts/kernel/kbuild-db.sh | tail -n 2) && \
	python3 scripts/kernel/drivers.py $(BUILD)/tavik "$$(echo "$$out" | head -n 1)" \
		"$$(echo "$$out" | tail -n 1)"

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ)
