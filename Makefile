# Front door: `make run` and `make test` set up, build and run; `make build` only sets up and builds.
SHELL := /bin/bash
BUILD_DIR := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := build-essential cmake qt6-base-dev libqt6sql6-ibase qt6-webengine-dev \
            firebird3.0-server-core firebird3.0-common firebird3.0-utils libfbclient2 \
            libqt6svg6 qt6-charts-dev libgl1-mesa-dev xvfb xauth openssl
# Rebuilds reuse earlier object files when ccache is on the machine (it is not required).
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# A web view run by root loses its page process unless the sandbox is off.
ROOT_ENV := $(shell [ "$$(id -u)" = 0 ] && echo QTWEBENGINE_DISABLE_SANDBOX=1)

.PHONY: all deps build run test bench clean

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
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@[ -e data/PORTFOLIO.FDB ] || scripts/create-database data
	@-scripts/install-desktop-entry "$(CURDIR)" || true
	$(ROOT_ENV) release/KivoPortfolio

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf $(BUILD_DIR) release
