# make run   - install what is missing, build a release build, start the game.
# make test  - install what is missing, build, run every test with CTest.
# One compile job per core; JOBS=N to share the machine.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: run test build bootstrap asan tsan clean assets fuzz install package

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# Exit status 6 is the program's own one-line report (no display); make adds nothing to it.
run: build
	@$(BUILD)/loopcrew $(ARGS) || [ $$? -eq 6 ]

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Installs the program, its assets, menu entry, icons, metainfo and man page under PREFIX
# (DESTDIR=... stages them elsewhere). The prefix is built into the program: the installed
# game looks for its assets in PREFIX/share/loopcrew.
PREFIX ?= /usr/local
install: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	@cmake --install $(BUILD)

# A Debian package in build-package/ (loopcrew_<version>_<arch>.deb): a release build for
# /usr without the tests or benchmarks.
package: bootstrap
	@cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-package -j$(JOBS)
	@cd build-package && cpack

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: bootstrap
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLC_SANITIZE=ON -DLC_BUILD_BENCH=ON -DLC_SOAK_ONLY=ON >/dev/null
	@cmake --build build-asan -j$(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

# The tests with threads of their own (ad networks, services, audio) under ThreadSanitizer.
TSAN_TESTS = test_ads test_services test_audio
tsan: bootstrap
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DLC_TSAN=ON -DLC_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-tsan --target $(TSAN_TESTS) -j$(JOBS)
	@cd build-tsan/tests && for t in $(TSAN_TESTS); do TSAN_OPTIONS=halt_on_error=1 ./$$t --gtest_brief=1 || exit 1; done

clean:
	rm -rf $(BUILD) build-asan build-tsan build-package

# Regenerate every authored clip, sprite, skeleton and table from the sources in tools/.
assets:
	@scripts/bootstrap --assets
	@tools/build_assets.sh

# Fuzz every reader for FUZZ_SECONDS each (clang and libFuzzer, build-fuzz/); FUZZ_TARGETS
# narrows it to some (csv template ...), FUZZ_JOBS runs that many at once. Prints executions,
# coverage and crashes per target.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: bootstrap
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DLC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_BUILD_BENCH=OFF >/dev/null
	@nice -n 10 cmake --build build-fuzz --target fuzz_all -j$(JOBS)
	@tests/fuzz/run build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)
