# Two commands do all the set-up: `make test` and `make run`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
FAKE_PORT ?= 9100

.PHONY: deps configure build test run bench clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	for b in $(BUILD_DIR)/bench/*_bench; do $$b; done

run: build
	bash scripts/run-client.sh $(BUILD_DIR) $(FAKE_PORT)

clean:
	rm -rf $(BUILD_DIR)
