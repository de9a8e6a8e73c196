# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play test test-sanitize build clean

# Only the game and its artwork; a build folder configured for the tests
# before keeps that setting (its packages are there).
play:
	@bash tools/install-deps.sh play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target zelko zelko_pic
	cd $(BUILD) && ./zelko

test:
	@bash tools/install-deps.sh test
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the window tests included: they run the sanitized program in a real X
# server (tests/window/lsan.supp names the system libraries' leak reports
# that are not the game's).
test-sanitize:
	@bash tools/install-deps.sh test
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DZELKO_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j$(JOBS)

# Everything: the game, the tools, the tests and the benchmark.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD)
