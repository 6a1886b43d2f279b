# Host build of tavik: `make` builds build/tavik, the host library and the
# tests; `make test` runs every test, once plainly and once under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the concurrency test
# under ThreadSanitizer; `make demo` runs the tool on
# the bundled example tree.  `make kernel-test` builds tavik.ko and runs the
# case table inside a real Linux 6.1 arm64 kernel under emulation.  `make
# bench` prints every cost figure of the module beside its goal.

BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps test test-plain test-san test-tsan demo format tidy kernel kernel-test bench clean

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

demo: all
	./scripts/demo.sh $(BUILD)/tavik

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

tidy: all
	git ls-files 'src/*.cpp' 'host/*.cpp' 'tools/*.cpp' | xargs clang-tidy -p $(BUILD) --quiet

# tavik.ko for Debian's arm64 Linux 6.1 (downloaded into build/kernel), with
# its footprint checked.
kernel:
	./scripts/kernel/build.sh $(BUILD)/kernel

# The case table inside that kernel under QEMU, compared with the host.
kernel-test: all
	./tests/kernel/run.sh $(BUILD)

# What tavik costs: arm64 instruction counts beside a plain-C reference, the
# module's footprint and the host figures, as one table of goals.
bench: all
	./scripts/bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN)
