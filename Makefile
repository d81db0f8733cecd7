# Convenience targets; the build itself is CMake.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps build run test test-sanitize demo package bench clean

all: build

deps:
	sh scripts/install-deps.sh

test-deps:
	sh scripts/install-deps.sh --test

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs what is missing, builds, and starts the dialog.
run: deps build
	./$(BUILD_DIR)/ui/vantrel

# Installs what is missing, builds, and runs every test.
test: test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Renames a small real sample file set in a temporary folder and shows the names.
demo: test-deps build
	sh scripts/demo.sh ./$(BUILD_DIR)/cli/vantrel-cli

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
