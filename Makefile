# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# `make install`: where to (PREFIX), and an optional staging root (DESTDIR).
PREFIX ?= /usr/local
DESTDIR ?=
# `make package` builds in a folder of its own, with Debian's hardening flags.
PACKAGE_BUILD ?= build-package
# `make web` builds the browser version here and serves it on this port.
WEB_BUILD ?= build-web
WEB_PORT ?= 8080

.PHONY: play test test-sanitize build clean install package web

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
# that are not the game's). The package and play-build tests check the build
# itself, not the program, and the cross tests check builds for other machines:
# they run once, in `make test`.
test-sanitize:
	@bash tools/install-deps.sh test
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DZELKO_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j$(JOBS) -E '^(window\.package_window_test|tools\.play_build|cross\..*)$$'

# Everything: the game, the tools, the tests and the benchmark.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j$(JOBS)

# The game, its artwork, icons, menu entry and manual page under PREFIX.
install:
	@bash tools/install-deps.sh play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS) --target zelko zelko_pic zelko_icons zelko_docs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, zelko_1.00_<arch>.deb in this folder; its dependencies
# come from the program's libraries (dpkg-shlibdeps).
package:
	@bash tools/install-deps.sh package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	mv -f $(PACKAGE_BUILD)/zelko_*.deb .
	@ls -l zelko_*.deb

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD)
	rm -rf $(WEB_BUILD)

# The game in the browser: built into $(WEB_BUILD)/site (ZELKO.PIC is drawn by
# the native build first) and served on this machine only; the folder works
# as it is from any static web host.
web:
	@bash tools/install-deps.sh web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	JOBS=$(JOBS) bash tools/web/build-site.sh $(BUILD) $(WEB_BUILD)
	@echo "Play at http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site
