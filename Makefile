# make run    builds the editor and starts it
# make test   builds everything and runs every test
# make bench  builds the benchmarks and runs them (BENCH_ARGS=--benchmark_filter=...)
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

.PHONY: run test bench clean bootstrap configure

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

clean:
	rm -rf $(BUILD)
