# The two commands of the README: `make run` and `make test`.
PACKAGES := g++ make cmake pkg-config libncurses-dev libgtest-dev libbenchmark-dev \
            libpng-dev libsdl2-dev tmux xvfb x11-apps x11-utils xdotool
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test deps build build-asan bench clean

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
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: build
	build/bin/benchmarks
	tools/bench_run.sh build/bin/tollan
	tools/bench_batch.sh build/bin

clean:
	rm -rf build build-asan
