# make run   installs what is missing, builds, and starts the emulator
# make test  the same set-up, then the whole test suite
# make bench builds and runs the benchmarks
# make sanitize  the test suite built with AddressSanitizer and UBSan (exercisers left out)
# make fuzz      builds the fuzz targets with clang and runs each for FUZZ_SECONDS
# make profile   a build for perf and callgrind, and the processor's instructions per T-state
# make portable  the processor's tests and ZEXDOC with the dispatch for any compiler
# make format    formats the C++ sources with the committed .clang-format
# make format-check  fails when a C++ source differs from that format
# make web       the web page (WebAssembly, emscripten) as static files in build-web/
# make web-serve builds it and serves it on http://127.0.0.1:$(WEB_PORT)/
# make install   installs the programs and their data under $(PREFIX) (DESTDIR=... too)
# make deb       the Debian package, in $(DEB_BUILD)/package/
# make gdb-client  GDB with its Z80 target built from Debian's source package (once, into
#                $(BUILD)/gdb-z80), then the debugging server's test against it
# make deb-check the package built, then lintian, the desktop and AppStream checks, and
#                the package unpacked into a scratch root and run from there

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make libgtest-dev z80asm qt6-base-dev qt6-multimedia-dev libz80ex-dev xvfb x11-apps x11-utils pulseaudio pulseaudio-utils xdotool qt6-translations-l10n openbox libxkbcommon-dev libxkbcommon-x11-dev
# The tests read the PNG pictures back with the system's zlib. Videos are made with
# FFmpeg's libraries, and their test reads them back with ffprobe.
PACKAGES += zlib1g-dev libavcodec-dev libavformat-dev libavutil-dev ffmpeg
ZEX_DIR ?= $(abspath ../shared/testdata)
SAN_BUILD ?= build-asan
PROFILE_BUILD ?= build-profile
PORTABLE_BUILD ?= build-portable
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CLANG_PACKAGES := clang libclang-rt-14-dev
# The web page and its test in headless Chromium. `make test` installs them when it
# can; without them the page is not built and its test skips.
WEB_PACKAGES := emscripten node-acorn chromium
WEB_SITE ?= build-web
WEB_PORT ?= 8000
APT_OPTIONS ?=
PREFIX ?= /usr/local
DEB_BUILD ?= build-deb
# Building the Debian package and checking it.
DEB_PACKAGES := dpkg-dev lintian appstream desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl \
  bash-completion
# What the package holds, built without the tests, benchmarks and web page.
DEB_TARGETS := zilvart zilvart-run zilvart-tape zilvart_icons zilvart_manuals zilvart_changelog

.PHONY: all deps build run test bench clean sanitize fuzz clang-deps fuzz-build profile portable web-deps web web-serve \
  format format-check install deb-deps deb deb-check gdb-client

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $(APT_OPTIONS) $$missing; \
	  else \
	    echo "These Debian packages are needed:$$missing"; \
	    echo "Install them (as root: apt-get install$$missing) and run make again."; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZILVART_WEB_SITE=$(abspath $(WEB_SITE))

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/src/qt/zilvart ]; then $(BUILD)/src/qt/zilvart; \
	else echo "The desktop program is not built yet."; fi

test:
	@$(MAKE) --no-print-directory web-deps || echo "Without these packages the web page's test skips."
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ZEX_DIR=$(ZEX_DIR) ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/cpu_speed $(ZEX_DIR)/zexdoc.com
	$(BUILD)/bench/frame_speed
	$(BUILD)/bench/soak

# The checking builds use clang; see the top of CMakeLists.txt.
clang-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(CLANG_PACKAGES)"

$(SAN_BUILD)/CMakeCache.txt: | clang-deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DZILVART_SANITIZE=ON

sanitize: clang-deps $(SAN_BUILD)/CMakeCache.txt
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ZEX_DIR=$(ZEX_DIR) ctest --output-on-failure -j $(JOBS) -LE exerciser

$(FUZZ_BUILD)/CMakeCache.txt: | clang-deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DZILVART_FUZZ=ON -DZILVART_TESTS=OFF -DZILVART_DESKTOP=OFF

fuzz-build: clang-deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A build configured before emscripten was there looks for it again.
web-deps:
	@missing=""; \
	for p in $(WEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  $(MAKE) --no-print-directory deps PACKAGES="$$missing" APT_OPTIONS=--no-install-recommends && \
	  if [ -f $(BUILD)/CMakeCache.txt ]; then cmake $(BUILD) >/dev/null; fi; \
	fi

web: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZILVART_WEB_SITE=$(abspath $(WEB_SITE))
	cmake --build $(BUILD) --target zilvart_web -j $(JOBS)

web-serve: web
	@echo "The page (Ctrl+C stops the server):"
	python3 src/web/serve.py $(WEB_SITE) $(WEB_PORT)

# An optimised build with debug information and frame pointers for perf and callgrind, and
# the processor's host instructions per T-state on the exerciser (needs valgrind).
$(PROFILE_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(PROFILE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O3 -g -DNDEBUG -fno-omit-frame-pointer"

profile: deps $(PROFILE_BUILD)/CMakeCache.txt
	@$(MAKE) --no-print-directory deps PACKAGES=valgrind
	cmake --build $(PROFILE_BUILD) -j $(JOBS) --target cpu_speed frame_speed
	@cg() { valgrind --tool=callgrind --callgrind-out-file=$(PROFILE_BUILD)/callgrind.$$1.out \
	    --toggle-collect='*z80_run*' $(PROFILE_BUILD)/bench/cpu_speed $$2 37000000 $$3 >/dev/null 2>&1; \
	  awk '/^(summary|totals):/ { print $$2; exit }' $(PROFILE_BUILD)/callgrind.$$1.out; }; \
	machine=$$(cg machine - machine); flat=$$(cg flat - flat); zex=$$(cg zexdoc $(ZEX_DIR)/zexdoc.com flat); \
	awk -v m=$$machine -v f=$$flat -v z=$$zex 'BEGIN { \
	  printf "host instructions per T-state, the loop: machine %.3f, flat copy %.3f\n", m / 37e6, f / 37e6; \
	  printf "host instructions per T-state, ZEXDOC on the flat copy: %.3f\n", (z - f) / 37e6 }'

# The processor with its portable dispatch: its own tests and ZEXDOC.
$(PORTABLE_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DZILVART_PORTABLE_DISPATCH=ON \
	  -DZILVART_DESKTOP=OFF

portable: deps $(PORTABLE_BUILD)/CMakeCache.txt
	cmake --build $(PORTABLE_BUILD) -j $(JOBS) --target test_cpu_flags test_cpu_instructions \
	  test_cpu_run test_cpu_timing cpm_exerciser
	for t in flags instructions run timing; do \
	  $(PORTABLE_BUILD)/tests/test_cpu_$$t --gtest_brief=1 || exit 1; done
	ZEX_DIR=$(ZEX_DIR) $(PORTABLE_BUILD)/tests/cpm/cpm_exerciser --gtest_filter=Exerciser.zexdoc

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A client the project did not write: GDB's own Z80 target. Building it takes a few
# minutes, paid once per build folder.
gdb-client: build
	bash tools/gdb_z80.sh $(BUILD) $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -R '^gdb_client$$'


deb-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(DEB_PACKAGES)"

# Debian's build flags (hardening included); `cmake --install` inside CPack builds only
# what the package holds.
$(DEB_BUILD)/CMakeCache.txt: | deb-deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DZILVART_TESTS=OFF -DZILVART_WEB=OFF \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"

deb: deb-deps $(DEB_BUILD)/CMakeCache.txt
	cmake $(DEB_BUILD) >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS) --target $(DEB_TARGETS)
	rm -f $(DEB_BUILD)/package/*.deb
	cd $(DEB_BUILD) && cpack
	@ls $(DEB_BUILD)/package/*.deb

deb-check: deb
	bash tools/check_package.sh $(DEB_BUILD)/package/*.deb

# The C++ sources git knows; clang-format from Debian's package of that name.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h'

format:
	@$(MAKE) --no-print-directory deps PACKAGES=clang-format
	$(FORMAT_FILES) | xargs -0 clang-format -i

format-check:
	@$(MAKE) --no-print-directory deps PACKAGES=clang-format
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(PROFILE_BUILD) $(PORTABLE_BUILD) $(WEB_SITE) $(DEB_BUILD)
