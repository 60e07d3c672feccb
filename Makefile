# The two everyday commands: `make run` and `make test`; `make package` builds the Debian package.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# apt-get runs as root: itself when we are root (a fresh container has no sudo), else through sudo.
AS_ROOT := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps configure build run test bench package install-package uninstall-package clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/bin/quillet-creator $(ARGS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b; done

# The Debian package of both programs and their data, in $(BUILD_DIR):
# quillet-creator_VERSION-1_ARCH.deb.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(BUILD_DIR)/quillet-creator_*.deb

# Installs the package just built with apt-get, which also installs what it depends on;
# uninstall-package purges it again (the tests in your own folder stay).
install-package: package
	@$(AS_ROOT) apt-get install -y "$(CURDIR)/$(BUILD_DIR)/$$(cd $(BUILD_DIR) && ls -t quillet-creator_*.deb | head -n 1)"

uninstall-package:
	@$(AS_ROOT) apt-get purge -y quillet-creator

clean:
	@rm -rf $(BUILD_DIR)
