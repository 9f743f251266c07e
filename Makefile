# Front door: `make run` and `make test` set up, build and run; `make build` only sets up and builds.
# `make stress` runs the crash and fuzz harnesses long; SANITIZE=1 builds and tests with ASan and UBSan
# in a build folder of its own.
SHELL := /bin/bash
SANITIZE ?=
ifeq ($(SANITIZE),1)
BUILD_DIR := build-asan
CMAKE_EXTRA := -DKIVO_SANITIZE=ON
# Leaks are not looked for: the engine and the toolkit keep memory to the end by design. The web
# view's own library (not instrumented) frees objects with a size other than the one allocated, which
# the new/delete check takes for a fault; our deletes are checked by -Wdelete-non-virtual-dtor.
SAN_ENV := ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
BUILD_DIR := build
CMAKE_EXTRA := -DKIVO_SANITIZE=OFF
SAN_ENV :=
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := build-essential cmake qt6-base-dev libqt6sql6-ibase qt6-webengine-dev \
            firebird3.0-server-core firebird3.0-common firebird3.0-utils libfbclient2 \
            libqt6svg6 qt6-charts-dev libgl1-mesa-dev xvfb xauth openssl
# Rebuilds reuse earlier object files when ccache is on the machine (it is not required).
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# A web view run by root loses its page process unless the sandbox is off.
ROOT_ENV := $(shell [ "$$(id -u)" = 0 ] && echo QTWEBENGINE_DISABLE_SANDBOX=1)

# The long forms of the harnesses.
STRESS_KILLS ?= 500
STRESS_CASES ?= 10000
TEST_ENV := QT_QPA_PLATFORM=offscreen KIVO_CREATE_DATABASE=$(CURDIR)/scripts/create-database $(SAN_ENV)

.PHONY: all deps build run test stress bench clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_EXTRA) $(LAUNCHER)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@[ -e data/PORTFOLIO.FDB ] || scripts/create-database data
	@-scripts/install-desktop-entry "$(CURDIR)" || true
	$(ROOT_ENV) release/KivoPortfolio

test: build
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# Each harness prints its seed; KIVO_SEED=N runs a failure again. A long form runs past the test
# library's five-minute limit per test function.
stress: build
	cd $(BUILD_DIR) && $(TEST_ENV) QTEST_FUNCTION_TIMEOUT=7200000 KIVO_CRASH_KILLS=$(STRESS_KILLS) tests/tst_crashes
	cd $(BUILD_DIR) && $(TEST_ENV) QTEST_FUNCTION_TIMEOUT=7200000 KIVO_FUZZ_CASES=$(STRESS_CASES) tests/tst_fuzz

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf build build-asan release
