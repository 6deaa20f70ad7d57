# The two commands of the README, `make run` and `make test`, and the ones a
# user or packager needs: `make install` and `make deb`.

# What the two programs need to build: `make run` and `make install` install only these.
PROGRAM_PACKAGES := g++ make cmake pkg-config libncurses-dev libpng-dev libsdl2-dev
# The Debian package's dependencies are found by dpkg-shlibdeps.
DEB_PACKAGES := dpkg-dev
# The tests, the benchmarks, the fuzz targets and the terminals and displays the tests drive.
TEST_PACKAGES := libgtest-dev libbenchmark-dev tmux xvfb x11-apps x11-utils xdotool kitty \
                 xterm imagemagick fonts-dejavu-core clang libclang-rt-14-dev groff-base python3
PACKAGES := $(PROGRAM_PACKAGES) $(DEB_PACKAGES) $(TEST_PACKAGES)
# Only the package check needs these.
PACKAGE_CHECK_PACKAGES := lintian
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX ?= /usr/local
# Our own builds stop at any warning. The Release build of `make install` and
# `make deb` builds as a user's or a packager's would, and keeps what `make ci`
# configured it with.
STRICT := -DWARNINGS_AS_ERRORS=ON
RELEASE_FLAGS ?=

.PHONY: run test deps deps-programs deps-deb deps-package-check build build-asan build-release \
        test-release programs-release install deb check-package check-fresh-run release-checks \
        print-program-packages print-other-packages ci bench clean fuzz

deps:
	@$(MAKE) --no-print-directory install-missing WANTED="$(PACKAGES)"

deps-programs:
	@$(MAKE) --no-print-directory install-missing WANTED="$(PROGRAM_PACKAGES)"

deps-deb:
	@$(MAKE) --no-print-directory install-missing WANTED="$(PROGRAM_PACKAGES) $(DEB_PACKAGES)"

deps-package-check:
	@$(MAKE) --no-print-directory install-missing WANTED="$(PACKAGE_CHECK_PACKAGES)"

.PHONY: install-missing
install-missing:
	@missing=$$(for p in $(WANTED); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null \
	  | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON $(STRICT) >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTING=ON \
	  $(STRICT) >/dev/null
	cmake --build build-asan -j $(JOBS)

build-release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
	  $(RELEASE_FLAGS) >/dev/null
	cmake --build build-release -j $(JOBS)

# Only the two programs, for install and deb, in a build of their own without the tests:
# a user need not wait for them, and CPack's build of everything builds nothing else.
programs-release: deps-programs
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  $(RELEASE_FLAGS) >/dev/null
	cmake --build build-package -j $(JOBS)

# Only the two programs: a fresh build leaves the tests out, and one that `make test` made
# keeps them configured but builds only the programs.
run: deps-programs
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard build/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(STRICT) >/dev/null
	cmake --build build -j $(JOBS) --target tollan dorvane
	mkdir -p build/run
	cp -n data/sample/*.ARM build/run/ 2>/dev/null || true
	cd build/run && ../bin/tollan

test: build build-asan
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5; \
	else echo "clang++ is not installed: the fuzz targets are left out"; fi
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

test-release: build-release
	cd build-release && ctest --output-on-failure -j $(JOBS)

# Installs into $(DESTDIR)$(PREFIX), /usr/local by default.
install: programs-release
	DESTDIR="$(DESTDIR)" cmake --install build-package --prefix "$(PREFIX)"

# Builds tollan_VERSION_ARCH.deb in this directory.
deb: deps-deb programs-release
	cd build-package && cpack -G DEB >/dev/null
	cp build-package/tollan_*.deb .
	@ls tollan_*.deb

check-package: deb deps-package-check
	tools/check_package.sh build-package tollan_*.deb

print-program-packages:
	@echo $(PROGRAM_PACKAGES)

# What only the package, the tests and the package check need.
print-other-packages:
	@echo $(DEB_PACKAGES) $(TEST_PACKAGES) $(PACKAGE_CHECK_PACKAGES)

# A fresh clone's `make run`, with its keys piped, builds the programs and nothing else.
check-fresh-run:
	tools/check_fresh_run.sh

# What CI runs after `make test`: the Release build of every target with its
# tests, the package with its check (the programs built without the tests) and
# a fresh clone's `make run`, all with warnings as errors.
release-checks: RELEASE_FLAGS := $(STRICT)
release-checks: test-release check-package check-fresh-run

ci: test release-checks

bench: build
	build/bin/benchmarks
	tools/bench_run.sh build/bin/tollan
	tools/bench_batch.sh build/bin
	tools/terminal_bytes.sh build/bin/tollan

# The libFuzzer targets of tests/fuzz, built by clang with the sanitizers, each
# run for FUZZ_SECONDS; fails on a crash, a hang, a sanitizer report or INF or
# NAN in a written file or on the screen.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DSANITIZE=ON -DFUZZ=ON $(STRICT) >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	tools/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz build-package build-release tollan_*.deb
