# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play test build clean

play:
	@bash tools/install-deps.sh play
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ./zelko

test:
	@bash tools/install-deps.sh test
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD)
