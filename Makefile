# The two commands: `make run` and `make test`. Both work on a fresh Debian
# machine: they install what is missing, configure, build and run.
PRESET ?= default
# The presets' binary folders: build for default, build/<preset> for the others.
BUILD  := $(if $(filter default,$(PRESET)),build,build/$(PRESET))
JOBS   ?= $(shell nproc)
RUN_ARGS ?= --seconds 4
BENCH_ARGS ?=

.PHONY: run test build configure bootstrap bench clean format fuzz snapshot

bootstrap:
	@bash scripts/bootstrap

configure: bootstrap
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@bash scripts/run-demo $(RUN_ARGS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@python3 scripts/bench --build $(BUILD) $(BENCH_ARGS)

# The libFuzzer targets (clang), each for FUZZ_SECONDS (30) on its seed corpus.
fuzz: bootstrap
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-30} bash scripts/fuzz

# The sample game's screen after three seconds, for the README.
snapshot: build
	@mkdir -p docs/images
	@./build/bin/zeb run content/sample --fps 30 --frames 90 --seed 1 --data-dir build/snapshot-data --input content/sample/input.jsonl --snapshot docs/images/sample.png >/dev/null
	@echo "wrote docs/images/sample.png"

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
