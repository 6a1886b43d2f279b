# Host build of tavik and every other step: `make help` lists the targets.
# Each target's `##` line above it is what `make help` prints for it.

BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
FUZZ_TIME  ?= 60
CMAKE_ARGS ?=
# WERROR=ON fails the build on any compiler warning (CI sets it).
WERROR     ?= OFF
# V=1 shows cmake's line for every file and target it builds.
V          ?= 0

# The jobs default is the scripts' own (scripts/lib.sh).
ifeq ($(origin JOBS),undefined)
JOBS := $(shell . ./scripts/lib.sh && echo $$jobs)
endif

# Nested makes (cmake's) do not announce each folder they enter.
MAKEFLAGS += --no-print-directory
export JOBS

CMAKE_MESSAGES = $(if $(filter 1,$(V)),ON,OFF)
CMAKE_CONFIGURE = cmake -S . -DTAVIK_WERROR=$(WERROR) -DCMAKE_RULE_MESSAGES=$(CMAKE_MESSAGES) \
	-DCMAKE_TARGET_MESSAGES=$(CMAKE_MESSAGES) $(CMAKE_ARGS)
CTEST = ./scripts/ctest.sh run

.PHONY: help all deps test test-plain test-san test-tsan build-san build-tsan demo boards cold-start
.PHONY: format tidy clean fuzz kernel kernel-test kernel-checks kernel-intree bench kernel-trace
.PHONY: kernel-debug kernel-test-debug kernel-db kernel-parse kernel-drivers schema-check
.PHONY: matrix-ci audit kernel-oracle

## build build/tavik, the host library and the tests (installs missing packages)
all: deps
	@echo "build: $(BUILD)/ ($(JOBS) jobs)"
	@$(CMAKE_CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

## this list
help:
	@awk '/^## / { text = substr($$0, 4); next } \
		/^[a-z-]+:/ && text != "" { printf "  make %-18s %s\n", substr($$1, 1, length($$1) - 1), text } \
		{ text = "" }' $(MAKEFILE_LIST)
	@echo "Variables: JOBS=N (default: every core), WERROR=ON, V=1, SEED=N (kernel-test),"
	@echo "KAPI_SEED=N (kernel-test-debug), ORACLE_ARGS='--ci' or driver names (kernel-oracle),"
	@echo "FUZZ_TIME=SECONDS (fuzz), BUILD=DIR (default build)."

## install the Debian packages the host build needs, when missing
deps:
	@./scripts/install-deps.sh

## every host test, plainly, under ASan + UBSan, the threaded one under TSan; one summary line
test: all build-san build-tsan
	@status=0; \
	$(CTEST) $(BUILD) || status=1; \
	$(CTEST) $(BUILD_SAN) || status=1; \
	$(CTEST) $(BUILD_TSAN) -R '^concurrency[.]' --no-tests=error || status=1; \
	./scripts/ctest.sh summary $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) || status=1; \
	exit $$status

## the host tests once, plainly
test-plain: all
	@$(CTEST) $(BUILD)

## the host tests under AddressSanitizer + UndefinedBehaviorSanitizer
test-san: build-san
	@$(CTEST) $(BUILD_SAN)

## readers on many threads while the log mask changes, and the matrix on 8 threads, under ThreadSanitizer
test-tsan: build-tsan
	@$(CTEST) $(BUILD_TSAN) -R '^concurrency[.]' --no-tests=error

build-san: deps
	@echo "build: $(BUILD_SAN)/ (AddressSanitizer + UBSan, $(JOBS) jobs)"
	@$(CMAKE_CONFIGURE) -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DTAVIK_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)

build-tsan: deps
	@echo "build: $(BUILD_TSAN)/ (ThreadSanitizer, $(JOBS) jobs)"
	@$(CMAKE_CONFIGURE) -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DTAVIK_TSAN=ON >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target concurrency_test matrix_threads_test

# The overlay target is built with libfdt compiled from Linux 6.1's
# scripts/dtc/libfdt (the source fetched once into the cache) under the same
# sanitizers.
FUZZ_TARGETS = blob_fuzzer readers_fuzzer kstrtoint_fuzzer overlay_fuzzer plan_fuzzer driver_fuzzer binding_fuzzer
## every libFuzzer target for FUZZ_TIME seconds (default 60), built with clang
fuzz: deps
	@./scripts/install-deps.sh libclang-rt-dev
	@echo "build: $(BUILD_FUZZ)/ (clang, libFuzzer, $(JOBS) jobs)"
	@linux=$$(./scripts/kernel/source.sh) && \
	CC=clang CXX=clang++ $(CMAKE_CONFIGURE) -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTAVIK_LIBFDT_SOURCE="$$linux/scripts/dtc/libfdt" >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)
	./scripts/fuzz.sh $(BUILD_FUZZ) $(FUZZ_TIME) $(FUZZ_TARGETS)

## the README's first commands on a minimal Debian 12 in a chroot (as root; about 6 minutes)
cold-start:
	./scripts/cold-start.sh

## build, then check the example fuel-gauge driver's reads against the example phone's tree
demo: all
	@./scripts/demo.sh $(BUILD)/tavik

## every arm64 board tree of Linux 6.1 (downloaded once) loaded and read: "N loaded, M failed"
boards: all
	./scripts/boards.sh $(BUILD)/tavik

## a small matrix: two real drivers over three vendors' boards, its JUnit and SARIF checked by real parsers
matrix-ci: all
	JOBS=$(JOBS) ./scripts/matrix/ci.sh $(BUILD)/tavik

## every power driver of Linux 6.1 (supply, reset, regulator, mfd) on every arm64 board, then alone with no board: build/audit/report.md
audit: all
	JOBS=$(JOBS) ./scripts/matrix/audit.sh $(BUILD)/tavik

## clang-format every tracked C and C++ file
format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

## clang-tidy over the host and module sources
tidy: all
	git ls-files 'src/*.cpp' 'host/*.cpp' 'tools/*.cpp' 'tools/*/*.cpp' | xargs clang-tidy -p $(BUILD) --quiet

## tavik.ko for Debian's arm64 Linux 6.1 (downloaded into build/kernel), its footprint checked
kernel:
	./scripts/kernel/build.sh $(BUILD)/kernel

## tavik_trace.ko against another kernel: make kernel-trace KERNEL=<build folder> [OUT=<folder>]
kernel-trace:
	@[ -n "$(KERNEL)" ] || { echo "kernel-trace: give KERNEL=<kernel build folder>" >&2; exit 2; }
	./scripts/kernel/trace-build.sh $(KERNEL) $(or $(OUT),$(BUILD)/kernel-trace)

# The kernel's checks first, so that the run's "N passed, M failed" is the
# last line.
SEED ?= 1
## the case table and the calls generated from SEED inside that kernel under QEMU, compared with the host
kernel-test: all
	./scripts/kernel/checks.sh
	SEED=$(SEED) ./scripts/kernel/test.sh $(BUILD)

## kernel-doc and checkpatch.pl of Linux 6.1 over the header and the C files
kernel-checks:
	./scripts/kernel/checks.sh

## tavik built inside a Linux 6.1 source tree as the README says, modpost checking it
kernel-intree:
	./scripts/kernel/intree.sh >/dev/null

## what tavik costs: arm64 instruction counts beside plain C, the footprint, the host figures, the audit beside dtc and clang
bench: all
	./scripts/bench/run.sh $(BUILD)

## our own debug kernels (KASAN with gcc; shadow call stack and kCFI with clang), cached
kernel-debug:
	./scripts/kernel/debug-kernel.sh gcc
	./scripts/kernel/debug-kernel.sh clang

## real drivers built into our kernel, run on real boards' nodes under QEMU, compared with tavik check
kernel-oracle: all
	./scripts/kernel/oracle.sh $(BUILD)/tavik $(BUILD)/oracle $(ORACLE_ARGS)

KAPI_SEED ?= 1
## both case tables as KUnit suites and the kernel API calls generated from KAPI_SEED, in both debug kernels
kernel-test-debug: all
	HOST_BUILD=$(BUILD) KAPI_SEED=$(KAPI_SEED) ./scripts/kernel/kunit.sh $(BUILD)/kernel-debug

## a Linux 6.1 arm64 build folder whose compile_commands.json gives `-p` the kernel's flags, cached
kernel-db:
	./scripts/kernel/kbuild-db.sh

## real Linux 6.1 drivers checked against real boards with the kernel's flags, values against fdtget
kernel-drivers: all
	@out=$$(./scripts/kernel/kbuild-db.sh | tail -n 2) && \
	python3 scripts/kernel/drivers.py $(BUILD)/tavik "$$(echo "$$out" | head -n 1)" \
		"$$(echo "$$out" | tail -n 1)"

## the same drivers only parsed with the kernel's flags: every header found, nothing written
kernel-parse: all
	@out=$$(./scripts/kernel/kbuild-db.sh | tail -n 2) && \
	python3 scripts/kernel/drivers.py --parse-only $(BUILD)/tavik \
		"$$(echo "$$out" | head -n 1)" "$$(echo "$$out" | tail -n 1)"

SCHEMA_DRIVERS ?= sc27xx_fuel_gauge cw2015_battery max17042_battery bq25890_charger \
	sbs-battery bq25980_charger axp20x_battery bq24735-charger bq27xxx_battery_i2c \
	gpio-charger rt5033_battery sc2731_charger mt6360_charger ucs1002_power
BOARDS ?= 3
## the bindings tavik schema writes, proven with dt-schema, and their drift against the kernel's in build/audit/drift.txt (SCHEMA_DRIVERS=--audit: the audit's drivers)
schema-check: all
	BOARDS=$(BOARDS) ./scripts/schema/check.sh $(BUILD)/tavik $(SCHEMA_DRIVERS)

## remove the host build folders
clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ)
