# Vexolith: the two set-up commands are `make run` and `make test`.
BUILD    ?= build
TYPE     ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz sanitize clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/Vexolith $(ARGS)

# Tests run without a display: under xvfb-run unless one is already there.
test: build
	@if [ -n "$$DISPLAY" ]; then \
	  cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600; \
	else \
	  cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j $(JOBS) --output-on-failure --timeout 600; \
	fi

bench: build
	@mkdir -p $(BUILD)/bench
	@for b in $(BUILD)/bench/bin/bench_*; do \
	  [ -x "$$b" ] && "$$b" --benchmark_out=$(BUILD)/bench/$$(basename $$b).json --benchmark_out_format=json; \
	done

# The readers under libFuzzer, in a clang build of their own with AddressSanitizer and
# UndefinedBehaviorSanitizer: each target runs FUZZ_SECONDS (FUZZ_TARGETS: only those named).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXOLITH_FUZZ=ON -DVEXOLITH_TESTS=OFF -DVEXOLITH_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vexolith_fuzz
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

# The whole suite under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, in a gcc
# build of its own; every report fails its test.
SANITIZE_BUILD ?= build-asan

sanitize:
	CC=gcc CXX=g++ $(MAKE) test BUILD=$(SANITIZE_BUILD) CMAKE_FLAGS="-DVEXOLITH_SANITIZE=ON -DVEXOLITH_BENCH=OFF $(CMAKE_FLAGS)"

clean:
	rm -rf $(BUILD)
