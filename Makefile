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

# The advertising tests also run built with ThreadSanitizer (build-tsan): their
# service reports from a worker thread, and any race there fails the run.
test: deps-test
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DSKY_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	@[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DSKY_WERROR=ON -DSKY_REAL_PLATFORM=OFF -DSKY_TSAN=ON
	cmake --build build-tsan --target test_ads -j $(JOBS)
	mkdir -p build-tsan/test-tmp
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" TEST_TMPDIR=$(CURDIR)/build-tsan/test-tmp/ ./build-tsan/test_ads --gtest_brief=1
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

# Fuzzes each reader of outside data for FUZZ_SECONDS (default 300) under
# AddressSanitizer and UBSan: the scene loader, the records, the sound recipes
# and the scripts (FUZZ=loader prefs sounds script picks some). New finds go to
# build-fuzz/corpus-<name>; the small kept corpora are in tests/*/corpus.
FUZZ_SECONDS ?= 300
FUZZ ?= loader prefs sounds script
fuzz: deps-test
	@[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSKY_REAL_PLATFORM=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
	cmake --build build-fuzz $(foreach f,$(FUZZ),--target fuzz_$(f)) -j $(JOBS)
	@for f in $(FUZZ); do \
	  case $$f in loader) kept=tests/data/corpus;; prefs) kept=tests/prefs/corpus;; \
	    sounds) kept=tests/audio/corpus;; script) kept=tests/app/corpus;; esac; \
	  dict=; [ $$f = loader ] && dict=-dict=tests/data/fuzz.dict; \
	  mkdir -p build-fuzz/corpus-$$f; echo "== fuzz_$$f"; \
	  ./build-fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -rss_limit_mb=3072 -timeout=30 $$dict \
	    -artifact_prefix=build-fuzz/$$f- build-fuzz/corpus-$$f $$kept || exit 1; \
	done

clean:
	rm -rf $(BUILD)
