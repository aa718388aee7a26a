# make run    builds the editor and starts it
# make test   builds everything and runs every test
# make bench  builds the benchmarks and runs them (BENCH_ARGS=--benchmark_filter=...)
# make sanitize  builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
#             in build-sanitize/ and runs every test there
# make clean  removes the build folder
#
# Everything goes through one CMake/Ninja build in build/ (BUILD=... to move it).

SOURCE := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
BUILD ?= $(SOURCE)/build
NPROC := $(shell nproc 2>/dev/null || echo 2)

# ccache rewrites paths below this folder into relative ones, so a clone in
# another place still hits the cache.
export CCACHE_BASEDIR ?= $(abspath $(SOURCE)/..)

CMAKE_CONFIGURE := cmake -S $(SOURCE) -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: run test bench sanitize clean bootstrap configure

bootstrap:
	@$(SOURCE)/scripts/bootstrap

configure: bootstrap
	@test -f $(BUILD)/build.ninja || $(CMAKE_CONFIGURE)

run: configure
	cmake --build $(BUILD) --target korvex-runtime
	$(BUILD)/bin/korvex

test: configure
	cmake --build $(BUILD)
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
	  ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(NPROC)

bench: configure
	cmake -S $(SOURCE) -B $(BUILD) -DKORVEX_BUILD_BENCH=ON >/dev/null
	cmake --build $(BUILD) --target korvex-benchmarks
	$(SOURCE)/scripts/run-benchmarks $(BUILD) $(BENCH_ARGS)

# A build of its own, so that the ordinary one stays as it is. Leaks are not
# reported: Qt keeps objects until the process ends. The suite makes one huge
# allocation on purpose, which must fail softly rather than abort.
SANITIZE_BUILD ?= $(SOURCE)/build-sanitize
# The web engine's own code frees some of its objects with a sized delete of
# another type, inside the library, whenever a page closes; that check is off so
# that it does not stop every suite that shows a page.
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
sanitize: bootstrap
	@test -f $(SANITIZE_BUILD)/build.ninja || cmake -S $(SOURCE) -B $(SANITIZE_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_BUILD)
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
	  ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --no-tests=error -j$(NPROC)

clean:
	rm -rf $(BUILD)
