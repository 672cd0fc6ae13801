# make play: build and start the game.  make test: build and run every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: play test build deps deps-test bench fuzz clean

deps:
	@bash tools/deps.sh

deps-test:
	@bash tools/deps.sh --test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/skyshaft $(ARGS)

test: deps-test
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DSKY_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done
	@echo "== instructions a frame (callgrind)"; bash bench/instructions.sh $(BUILD)

# Fuzzes the scene loader for FUZZ_SECONDS (default 300); new finds go to
# build-fuzz/corpus, the small kept corpus is tests/data/corpus.
FUZZ_SECONDS ?= 300
fuzz: deps-test
	@[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSKY_REAL_PLATFORM=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz --target fuzz_loader -j $(JOBS)
	mkdir -p build-fuzz/corpus
	./build-fuzz/fuzz_loader -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -dict=tests/data/fuzz.dict build-fuzz/corpus tests/data/corpus

clean:
	rm -rf $(BUILD)
