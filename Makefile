# Convenience targets; the build itself is CMake.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
PKG_BUILD_DIR ?= build-pkg
WIN_BUILD_DIR ?= build-win
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# A test that hangs fails after 15 minutes instead of holding up the rest;
# tests that need longer say so themselves.
CTEST = ctest --output-on-failure --timeout 900

.PHONY: all deps test-deps build run test test-clang test-sanitize demo package bench clean windows test-windows

all: build

deps:
	sh scripts/install-deps.sh

test-deps:
	sh scripts/install-deps.sh --test

# The configurations live in CMakePresets.json; -B keeps the folders overridable.
$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset dev -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs what is missing, builds, and starts the dialog.
run: deps build
	./$(BUILD_DIR)/ui/vantrel

# Installs what is missing, builds, and runs every test: the fast tier
# first, so that a failure shows early, then the long tests. The tests are
# asked for, also in a folder that `make run` configured without them: a
# tool they need that is missing stops the configure.
test: test-deps
	cmake --preset dev -B $(BUILD_DIR) -DVANTREL_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && $(CTEST) -j $(JOBS) -LE long
	cd $(BUILD_DIR) && $(CTEST) -j $(JOBS) -L long

# The fast tier built with Clang, warnings as errors.
test-clang: test-deps
	cmake --preset clang $(CMAKE_FLAGS)
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: test-deps
	cmake --preset asan -B $(ASAN_BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && $(CTEST) -j $(JOBS)

# Renames a small real sample file set in a temporary folder and shows the names.
demo: test-deps build
	sh scripts/demo.sh ./$(BUILD_DIR)/cli/vantrel-cli

# Builds the Debian package vantrel_<version>_<arch>.deb in $(PKG_BUILD_DIR),
# with Debian's hardening flags, installed under /usr.
package:
	sh scripts/install-deps.sh --package
	cmake --preset package -B $(PKG_BUILD_DIR) \
	    -DCMAKE_C_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	    $(CMAKE_FLAGS)
	cmake --build $(PKG_BUILD_DIR) -j $(JOBS)
	cd $(PKG_BUILD_DIR) && cpack -G DEB
	@ls $(PKG_BUILD_DIR)/vantrel_*.deb

# Vantrel side by side with the file-system floor, cp, mv and dcm2niix on
# generated file sets of 1k to 100k images, and bsdtar on an ISO image of
# one; writes docs/BENCHMARKS.md.
bench:
	sh scripts/install-deps.sh --bench
	sh bench/run.sh

# Vantrel for Windows, cross-built with MinGW-w64 into $(WIN_BUILD_DIR):
# cli/vantrel-cli.exe, ui/vantrel.exe, Vantrel-<version>-win64.zip and
# Vantrel-<version>-setup.exe. The first build on a machine also builds DCMTK,
# libarchive and GoogleTest for Windows, cached in ${VANTREL_CACHE:-/var/cache/vantrel}.
windows:
	sh scripts/windows-deps.sh
	cmake -S . -B $(WIN_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_PREFIX_PATH="$$(sh scripts/windows-deps.sh --prefixes)" -DCMAKE_BUILD_TYPE=Release \
	    -DVANTREL_BUILD_UI=ON -DVANTREL_BUILD_BENCH=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
	    -DVANTREL_LINUX_CLI=$(CURDIR)/$(BUILD_DIR)/cli/vantrel-cli $(WIN_CMAKE_FLAGS)
	cmake --build $(WIN_BUILD_DIR) -j $(JOBS)

# The Windows suites under Wine, and vantrel-cli.exe against the Linux
# vantrel-cli (built here first) on real file sets.
# A test that fails is run once more: Wine's server, shared by the suites,
# now and then drops a program's connection as it starts ("wine client
# error"), whatever the program; a real failure fails twice.
test-windows: deps build windows
	cd $(WIN_BUILD_DIR) && $(CTEST) -j $(JOBS) --repeat until-pass:2

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) build-clang
