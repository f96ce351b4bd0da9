# The README's commands. Every target installs what it needs first (make deps).
#
#   make demo    build a Release door and run the example presentation locally
#   make check   the whole test suite under AddressSanitizer and UBSan
#   make deps    only install the Debian packages the build and tests need

BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake
GENERATOR = -G Ninja

CHECK_DIR   = $(BUILD)/check
RELEASE_DIR = $(BUILD)/release
DEMO_DIR    = $(BUILD)/demo

.PHONY: all deps release demo check clean

all: release

deps:
	@scripts/install-deps

release: deps
	$(CMAKE) -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVORLIX_TESTS=OFF
	$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)

# The door reads the configuration beside its own path, so the demo runs a
# link named vorlix next to the example files, in local mode.
demo: release
	mkdir -p $(DEMO_DIR)
	ln -sf ../release/vorlix $(DEMO_DIR)/vorlix
	cp examples/vorlix.CTL examples/DOOR.SYS $(DEMO_DIR)/
	cd $(DEMO_DIR) && ./vorlix /L

check: deps
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(CHECK_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DVORLIX_SANITIZE=ON -DVORLIX_FUZZ=ON -DVORLIX_BENCH=ON
	$(CMAKE) --build $(CHECK_DIR) -j $(JOBS)
	$(CMAKE) -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVORLIX_TESTS=OFF
	$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)
	cd $(CHECK_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
