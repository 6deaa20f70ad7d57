# The two commands of the README: `make run` and `make test`.
PACKAGES := g++ make cmake pkg-config libncurses-dev libgtest-dev libbenchmark-dev \
            libpng-dev libsdl2-dev tmux xvfb x11-apps x11-utils xdotool \
            xterm imagemagick fonts-dejavu-core clang libclang-rt-14-dev
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test deps build build-asan bench clean fuzz

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null \
	  | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

run: build
	mkdir -p build/run
	cp -n data/sample/*.ARM build/run/ 2>/dev/null || true
	cd build/run && ../bin/tollan

test: build build-asan
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5; \
	else echo "clang++ is not installed: the fuzz targets are left out"; fi
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: build
	build/bin/benchmarks
	tools/bench_run.sh build/bin/tollan
	tools/bench_batch.sh build/bin

# The libFuzzer targets of tests/fuzz, built by clang with the sanitizers, each
# run for FUZZ_SECONDS; fails on a crash, a hang, a sanitizer report or INF or
# NAN in a written file or on the screen.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DSANITIZE=ON -DFUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	tools/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
