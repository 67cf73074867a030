# The README's commands. Each installs what it needs first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600

.PHONY: deps run build test tsan bench fuzz shots clean

deps:
	./scripts/install-deps.sh

build/app/build.ninja:
	cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIM_TESTS=OFF

build: deps build/app/build.ninja
	cmake --build build/app --target zorim

run: build
	./build/app/zorim

build/test/build.ninja:
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORIM_SANITIZE=ON

test: deps build/test/build.ninja
	cmake --build build/test
	cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The test programs that run threads of their own, under the thread
# sanitizer; not part of `make test`.
TSAN_TESTS ?= platform box calendarservice dictation app

build/tsan/build.ninja:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORIM_TSAN=ON

tsan: deps build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS) --target zorim zorim_drag_source zorim_stalled_share $(addprefix tests_,$(TSAN_TESTS))
	JOBS=$(JOBS) ./scripts/tsan.sh $(TSAN_TESTS)

build/bench/build.ninja:
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORIM_TESTS=OFF -DZORIM_BENCH=ON

bench: deps build/bench/build.ninja
	cmake --build build/bench --target zorim_bench
	./build/bench/zorim_bench

# The fuzz targets of fuzz/, built with clang; not part of the tests.
build/fuzz/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIM_TESTS=OFF -DZORIM_FUZZ=ON

fuzz: deps
	./scripts/install-deps.sh --fuzz
	$(MAKE) build/fuzz/build.ninja
	cmake --build build/fuzz --target fuzzers -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_SECONDS)

shots: build
	cmake --build build/app --target zorim_fn_scene zorim_drag_source
	./scripts/shots.sh

clean:
	rm -rf build
