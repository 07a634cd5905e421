# make run   installs what is missing, builds, and starts the emulator
# make test  the same set-up, then the whole test suite
# make bench builds and runs the benchmarks

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make libgtest-dev z80asm qt6-base-dev qt6-multimedia-dev libz80ex-dev xvfb x11-apps x11-utils
ZEX_DIR ?= $(abspath ../shared/testdata)

.PHONY: all deps build run test bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "These Debian packages are needed:$$missing"; \
	    echo "Install them (as root: apt-get install$$missing) and run make again."; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/src/qt/zilvart ]; then $(BUILD)/src/qt/zilvart; \
	else echo "The desktop program is not built yet."; fi

test: build
	cd $(BUILD) && ZEX_DIR=$(ZEX_DIR) ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/cpu_speed $(ZEX_DIR)/zexdoc.com
	$(BUILD)/bench/frame_speed

clean:
	rm -rf $(BUILD)
