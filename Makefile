# The README's commands. Every target installs what it needs first (make deps).
#
#   make demo    build a Release door and run the example presentation locally
#   make check   the whole test suite under AddressSanitizer and UBSan
#   make deps    only install the Debian packages the build and tests need
#   make fuzz    run every fuzz target for FUZZ_SECONDS (default 60) each
#   make deb     the Debian packages, in build/deb/ (checked by make check);
#                make deb ARCH=arm64 or ARCH=armhf: those of a Raspberry Pi,
#                cross-built, in build/deb-ARCH/
#   make check-cross  the arm64 and armhf cross builds, each with its whole
#                test suite under qemu-user, its packages made and checked
#   make bench   the benchmarks and the whole-door measurements, one table
#                (docs/PERFORMANCE.md); BENCH_ARGS=--quick for a rough look
#   make example-gif  draw docs/example.gif (the README's picture) again from
#                examples/; make check fails while it is out of date
#   make windows the Windows programs cross-built with mingw-w64, and their
#                zip build/windows/vorlix-VERSION-win64.zip
#   make soak    10,000 runs of a Release door on mutated configurations and
#                door files (scripts/soak; SOAK_ARGS=--runs N ...); not in check
#   make system-split-check  the shared code names no system and compiles
#                against the Windows side too (in make check)
#   make format-check  every C and C++ file of the project as .clang-format
#                lays it out (the first step of make check); make format
#                rewrites them so
#   make layer-check  every #include and link line of a library names only
#                libraries below it (the table of docs/CODE-MAP.md; in make check)
#   make tidy-check   clang-tidy's checks (.clang-tidy) over src/, tools/ and
#                fuzz/, at no finding (a step of make check)

BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake

# Every build is configured from a preset of CMakePresets.json (compilers,
# build type, options, Ninja), so that `cmake --preset NAME` gives the same
# build by hand; only the folder is the Makefile's, under $(BUILD).
configure = $(CMAKE) --preset $(1) -B $(2)

CHECK_DIR   = $(BUILD)/check
RELEASE_DIR = $(BUILD)/release
DEMO_DIR    = $(BUILD)/demo
FUZZ_DIR    = $(BUILD)/fuzz
DEB_DIR     = $(BUILD)/deb
FUZZ_SECONDS ?= 60

.PHONY: all deps release demo check format-check system-split-check format layer-check tidy-check deb fuzz bench example-gif soak clean
.PHONY: deps-cross check-cross cross-reference-door check-cross-arm64 check-cross-armhf

all: release

deps:
	@scripts/install-deps

release: deps
	$(call configure,release,$(RELEASE_DIR))
	$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)

# The door reads the configuration beside its own path, so the demo runs a
# link named vorlix next to the example files, in local mode.
demo: release
	mkdir -p $(DEMO_DIR)
	ln -sf ../release/vorlix $(DEMO_DIR)/vorlix
	cp examples/vorlix.CTL examples/DORINFO1.DEF $(DEMO_DIR)/
	cd $(DEMO_DIR) && ./vorlix /L

# The layout, the split by system and the layers first (scripts/check-format,
# scripts/check-system-split, scripts/check-layers), then two builds, two
# compilers: clang with AddressSanitizer and UBSan (and the fuzz targets,
# whose saved corpora are replayed), and g++ optimised (the presets dev and
# check-release), each with every warning an error and every test run;
# clang-tidy over the first one's compile database before its tests. The
# Debian package is then made from the g++ Release build and checked. The
# Windows build comes first: both test runs run its programs under wine, in
# one prefix they share.
CHECK_RELEASE_DIR = $(BUILD)/check-release

check: deps format-check system-split-check layer-check windows
	$(call configure,dev,$(CHECK_DIR)) $(WINE_TESTS)
	$(CMAKE) --build $(CHECK_DIR) -j $(JOBS)
	scripts/check-tidy -j $(JOBS) $(CHECK_DIR)
	cd $(CHECK_DIR) && ctest --output-on-failure -j $(JOBS)
	$(call configure,check-release,$(CHECK_RELEASE_DIR)) $(WINE_TESTS)
	$(CMAKE) --build $(CHECK_RELEASE_DIR) -j $(JOBS)
	cd $(CHECK_RELEASE_DIR) && ctest --output-on-failure -j $(JOBS)
	$(call make_deb,$(CHECK_RELEASE_DIR))
	scripts/check-deb $(DEB_PACKAGES)

# clang-format over the project's own C and C++ files, never the test data
# or the fuzz corpora: checked (clang-format --dry-run --Werror), or
# rewritten in place.
format-check: deps
	scripts/check-format

# What differs by system lives in src/os/ alone: the rest names no system's
# header or macro, and compiles against the Windows side (mingw-w64,
# -fsyntax-only) as well as it does here.
system-split-check: deps
	JOBS=$(JOBS) scripts/check-system-split --mingw

format: deps
	scripts/check-format --fix

# The layers of docs/CODE-MAP.md's table: no library includes or links one
# above it or beside it (scripts/check-layers; it needs no build).
layer-check: deps
	scripts/check-layers

# clang-tidy with the checks of .clang-tidy over the files of src/, tools/
# and fuzz/ that the dev build compiles (its compile database, which the
# configure step writes), each finding printed once; any finding fails.
tidy-check: deps
	$(call configure,dev,$(CHECK_DIR))
	scripts/check-tidy -j $(JOBS) $(CHECK_DIR)

# The Debian packages (vorlix, libvorlix1, libvorlix-dev): CPack over a
# Release build, installed under /usr; the packages left in $(DEB_DIR) are
# the ones just made.
DEB_PACKAGES = $(DEB_DIR)/vorlix_*.deb $(DEB_DIR)/libvorlix1_*.deb $(DEB_DIR)/libvorlix-dev_*.deb
make_deb = rm -f $(DEB_PACKAGES) && cd $(1) && cpack -G DEB -B $(abspath $(DEB_DIR))

# (With ARCH=arm64 or armhf, the Raspberry Pi's: see its block below.)
ifeq ($(filter arm64 armhf,$(ARCH)),)
deb: release
	$(call make_deb,$(RELEASE_DIR))
endif

# Each fuzzer starts from its saved corpus (fuzz/<area>/corpus/<name>/, left
# unchanged), with its dictionary fuzz/<area>/<name>.dict when there is one,
# and writes what it finds to $(FUZZ_DIR)/corpus/<name>/; a crash leaves its
# input in $(FUZZ_DIR)/findings/ (an absolute path: fuzz_door runs the door
# in a folder of its own). fuzz_door runs whole doors: one that allocates
# more than 64 MB at once or runs longer than 10 s is a finding, and so is a
# fuzzer above 512 MB (ASan's quarantine alone keeps up to 256 MB of freed
# memory, so a lower limit would end a long run on nothing).
fuzz: deps
	$(call configure,fuzz,$(FUZZ_DIR))
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/findings
	set -e; for saved in fuzz/*/corpus/*/; do \
	  name=$$(basename $$saved); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name: $(FUZZ_SECONDS) s"; \
	  dict=$$(ls $$saved/../../$$name.dict 2>/dev/null || true); \
	  limits=; case $$name in fuzz_door) limits="-rss_limit_mb=512 -malloc_limit_mb=64 -timeout=10";; esac; \
	  $(FUZZ_DIR)/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$limits \
	    $${dict:+-dict=$$dict} -artifact_prefix=$(abspath $(FUZZ_DIR))/findings/$$name- \
	    $(FUZZ_DIR)/corpus/$$name $$saved; \
	done

# An optimised build with the benchmarks; vorlix-bench runs the library
# benchmarks, then the built door as whole processes on pseudo-terminal
# callers, and prints one table against the references and the targets.
BENCH_DIR = $(BUILD)/bench
BENCH_ARGS ?=

bench: deps
	$(call configure,bench,$(BENCH_DIR))
	$(CMAKE) --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/vorlix-bench $(BENCH_ARGS)

# The README's picture: the example presentation as vorlix-preview draws it,
# started in examples/ as a BBS would start the door there.
example-gif: deps
	$(call configure,release,$(RELEASE_DIR))
	$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS) --target vorlix-preview
	$(RELEASE_DIR)/vorlix-preview examples/vorlix.CTL --dir examples --gif docs/example.gif

# The real door, many thousand times under a time limit, on inputs mutated
# from examples/: no signal death, no hang, nothing left in its folder, only
# its own exit codes. Findings are kept in $(BUILD)/soak/findings/.
SOAK_ARGS ?=

soak: release
	scripts/soak --door $(RELEASE_DIR)/vorlix --findings $(BUILD)/soak/findings $(SOAK_ARGS)

# The Windows build: cross-built by mingw-w64 from the preset windows into
# $(WINDOWS_DIR), then packed as $(WINDOWS_DIR)/vorlix-VERSION-win64.zip
# (CPack's ZIP over what the build installs: the programs, the library, its
# header, the example files and README.txt).
WINDOWS_DIR = $(BUILD)/windows
WINE_TESTS = -DVORLIX_WINDOWS_DIR=$(abspath $(WINDOWS_DIR)) \
             -DVORLIX_WINE_PREFIX=$(abspath $(BUILD))/wine-prefix

.PHONY: windows
windows: deps
	$(call configure,windows,$(WINDOWS_DIR))
	$(CMAKE) --build $(WINDOWS_DIR) -j $(JOBS)
	cd $(WINDOWS_DIR) && cpack -G ZIP

# ---- The Raspberry Pi: arm64 and armhf, cross-built, run under qemu-user ----
# Each architecture has one cross build, $(BUILD)/cross-ARCH (the preset
# cross-ARCH: Debian's cross g++, Release, the tests, -Werror; no
# sanitizers under qemu): make deb ARCH=... makes its packages, in
# $(BUILD)/deb-ARCH/, and make check-cross runs its tests and checks those
# packages, so that nothing is built twice. Every test runs under the
# emulator but those labelled qemu-... (what qemu-user cannot emulate; see
# tests/CMakeLists.txt). The programs the tests start run through qemu's
# binfmt handlers (install-deps --cross registers them); where the kernel
# has none, the tests start them through the emulator (VORLIX_TEST_EMULATOR)
# and leave out those whose programs another program starts (the label
# binfmt). The door of make check's g++ Release build is the machine's own,
# whose bytes the cross doors must send; it is built here if need be.
CROSS_ARCHES   = arm64 armhf
NATIVE_ARCH   := $(shell dpkg --print-architecture 2>/dev/null)
ifneq ($(filter-out $(NATIVE_ARCH) $(CROSS_ARCHES),$(ARCH)),)
$(error ARCH=$(ARCH): the packages are made for $(NATIVE_ARCH) $(CROSS_ARCHES))
endif
cross_dir      = $(BUILD)/cross-$(1)
cross_deb_dir  = $(BUILD)/deb-$(1)
cross_packages = $(foreach p,vorlix libvorlix1 libvorlix-dev,$(call cross_deb_dir,$(1))/$(p)_*_$(1).deb)
cross_qemu     = $(if $(filter arm64,$(1)),qemu-aarch64,qemu-arm)
REFERENCE_DOOR = $(CHECK_RELEASE_DIR)/vorlix
cross_build = $(call configure,cross-$(1),$(call cross_dir,$(1))) \
                -DVORLIX_REFERENCE_DOOR=$(abspath $(REFERENCE_DOOR)) && \
              $(CMAKE) --build $(call cross_dir,$(1)) -j $(JOBS)
cross_deb = rm -f $(call cross_packages,$(1)) && cd $(call cross_dir,$(1)) && \
            cpack -G DEB -B $(abspath $(call cross_deb_dir,$(1)))

deps-cross:
	@scripts/install-deps --cross

ifneq ($(filter $(CROSS_ARCHES),$(ARCH)),)
deb: deps-cross
	$(call cross_build,$(ARCH))
	$(call cross_deb,$(ARCH))
endif

check-cross: $(addprefix check-cross-,$(CROSS_ARCHES))

cross-reference-door: deps-cross
	$(call configure,check-release,$(CHECK_RELEASE_DIR))
	$(CMAKE) --build $(CHECK_RELEASE_DIR) -j $(JOBS) --target vorlix

$(addprefix check-cross-,$(CROSS_ARCHES)): check-cross-%: cross-reference-door
	$(call cross_build,$*)
	set -e; cd $(call cross_dir,$*); \
	if $(abspath $(call cross_dir,$*))/vorlix --version > /dev/null 2>&1; then \
	  echo "== $*: the tests under qemu-user, their programs through binfmt"; \
	  ctest --output-on-failure -j $(JOBS) -LE '^qemu-'; \
	else \
	  echo "== $*: no binfmt handler runs $* programs here: the tests start them through $(call cross_qemu,$*)"; \
	  VORLIX_TEST_EMULATOR=$(call cross_qemu,$*) ctest --output-on-failure -j $(JOBS) -LE '^(qemu-.*|binfmt)$$'; \
	fi
	$(call cross_deb,$*)
	scripts/check-deb --reference-door $(REFERENCE_DOOR) $(call cross_packages,$*)

clean:
	rm -rf $(BUILD)
