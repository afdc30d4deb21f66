# Quorbel front door. `make test` and `make demo` are all a newcomer needs.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE   ?= cmake
CTEST   ?= ctest

BUILD          := build
BUILD_DEBUG    := build-debug
BUILD_SANITIZE := build-sanitize
BUILD_WINDOWS  := build-windows
BUILD_ARM64    := build-arm64
BUILD_FUZZ     := build-fuzz
BUILD_WEB      := build-web
FUZZ_SECONDS   ?= 60

.PHONY: help setup configure-build build debug test test-debug test-sanitize bench test-budget fuzz clean windows test-windows arm64 test-arm64 demo \
  studio test-web bench-web lv2 install-lv2 test-lv2 windows-lv2 test-windows-lv2 plugins install-plugins test-plugins test-ardour \
  windows-plugins test-windows-plugins

help:
	@echo "make build          optimised build with debug info into $(BUILD)/; BUILD_TYPE=..., CMAKE_OPTIONS=-DNAME=VALUE reconfigure it"
	@echo "make test           install what is missing, build, run every test"
	@echo "make demo           install what is missing, build, render the demo and a sweep into demo-out/"
	@echo "make debug          debug build into $(BUILD_DEBUG)/"
	@echo "make test-sanitize  the whole suite under ASan + UBSan (portable lane vectors), in $(BUILD_SANITIZE)/"
	@echo "make fuzz           libFuzzer on the host calls for FUZZ_SECONDS (default 60), clang build in $(BUILD_FUZZ)/"
	@echo "make bench          the benchmarks, optimised, in $(BUILD)/: $(BUILD)/bench.json, a table, and sox"
	@echo "make test-budget    instructions per frame of Execute and a render under valgrind, against bench/instruction-budget.txt"
	@echo "make windows        Quorbel.dll for 64-bit Windows (mingw-w64 cross build) in $(BUILD_WINDOWS)/"
	@echo "make test-windows   that build's tests under Wine, with a throw-away prefix"
	@echo "make arm64          Quorbel.so for 64-bit Arm Linux (aarch64 cross build) in $(BUILD_ARM64)/"
	@echo "make test-arm64     that build's tests under qemu-aarch64"
	@echo "make studio         the studio page and its wasm module (Emscripten, in $(BUILD_WEB)/) into $(BUILD)/studio/"
	@echo "make test-web       the studio's tests: the module under Node.js, the page in headless Chromium"
	@echo "make bench-web      the studio's figures: wasm cost per render quantum, curve updates per second in a drag"
	@echo "make lv2            the LV2 plug-in bundle for DAWs, $(BUILD)/Quorbel.lv2/ (installs LV2, lilv, jalv, JACK if missing)"
	@echo "make install-lv2    copy that bundle into ~/.lv2/"
	@echo "make test-lv2       the bundle in real LV2 hosts (lv2apply, lilv, jalv, lv2info, serdi) against quorbel render"
	@echo "make windows-lv2    the same bundle with quorbel_lv2.dll, in $(BUILD_WINDOWS)/Quorbel.lv2/"
	@echo "make test-windows-lv2  that DLL under Wine against the Linux bundle, bit for bit"
	@echo "make plugins        the DAW plug-ins in $(BUILD)/plugins/: Quorbel.vst3, Quorbel.clap, Quorbel.lv2, quorbel-jack"
	@echo "make install-plugins  copy them into ~/.vst3/, ~/.clap/, ~/.lv2/"
	@echo "make test-plugins   each format in hosts of our own and the LV2 builds in Ardour (installs it) against quorbel render"
	@echo "make test-ardour    the LV2 builds in Ardour alone: headless sessions and exports against quorbel render"
	@echo "make windows-plugins  Quorbel.vst3 and Quorbel.clap for 64-bit Windows in $(BUILD_WINDOWS)/plugins/"
	@echo "make test-windows-plugins  those under Wine against the Linux modules, bit for bit"
	@echo "make clean          remove every build folder"

setup:
	@scripts/setup

# $(BUILD)/'s configuration: BUILD_TYPE and any CMake options in
# CMAKE_OPTIONS, as -DNAME=VALUE (make build CMAKE_OPTIONS=-DQUORBEL_PORTABLE_LANES=ON).
# Every target that builds in $(BUILD)/ configures it through configure-build,
# which runs CMake when $(BUILD)/ has no cache or when these differ from the
# last configuration (kept in $(BUILD)/make-options); an option dropped since
# then goes back to its default. $(1): options a target adds for itself
# (make lv2's), passed on every run of that target.
BUILD_TYPE    ?= RelWithDebInfo
CMAKE_OPTIONS ?=

define configure-build
	@options='-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_OPTIONS)'; extra='$(strip $(1))'; \
	last=$$(cat $(BUILD)/make-options 2>/dev/null || true); \
	if [ -f $(BUILD)/CMakeCache.txt ] && [ "$$last" = "$$options" ] && [ -z "$$extra" ]; then exit 0; fi; \
	dropped=; \
	for old in $$last; do \
	  name=$${old#-D}; name=$${name%%=*}; name=$${name%%:*}; kept=; \
	  for new in $$options; do case $$new in -D$$name=*|-D$$name:*) kept=1 ;; esac; done; \
	  [ -n "$$kept" ] || dropped="$$dropped -U$$name"; \
	done; \
	echo $(CMAKE) -S . -B $(BUILD)$$dropped $$options $$extra; \
	$(CMAKE) -S . -B $(BUILD)$$dropped $$options $$extra && printf '%s\n' "$$options" >$(BUILD)/make-options
endef

configure-build:
	$(call configure-build)

build: configure-build
	$(CMAKE) --build $(BUILD) -j $(JOBS)

debug:
	$(CMAKE) -S . -B $(BUILD_DEBUG) -DCMAKE_BUILD_TYPE=Debug
	$(CMAKE) --build $(BUILD_DEBUG) -j $(JOBS)

demo: setup build
	$(BUILD)/quorbel demo --out demo-out
	$(BUILD)/quorbel render demo-out/input.wav demo-out/sweep.wav --set band4Type=highpass --set band4Channel=mid \
	  --automate band4FrequencyHz=0:60,3:600,6:60

test: setup build
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-debug: setup debug
	$(CTEST) --test-dir $(BUILD_DEBUG) --output-on-failure -j $(JOBS)

# The sanitizer build also takes the band chain's portable lane vectors, the
# code compilers without GCC vector types build; the other builds cover the
# native ones.
# The DAW plug-ins and their hosts are in it too (their packages installed if
# missing); their heap watch counts through the sanitizer's allocator hooks.
test-sanitize: setup
	@scripts/setup lv2 plugins
	$(CMAKE) -S . -B $(BUILD_SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DQUORBEL_SANITIZE=ON -DQUORBEL_BUILD_BENCH=OFF \
	  -DQUORBEL_PORTABLE_LANES=ON -DQUORBEL_BUILD_LV2=ON -DQUORBEL_BUILD_PLUGINS=ON
	$(CMAKE) --build $(BUILD_SANITIZE) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(CTEST) --test-dir $(BUILD_SANITIZE) --output-on-failure -j $(JOBS)

# The benchmark binary is optimised whatever the build type of $(BUILD)/.
# After the suite and its table, quorbel render against the I/O floor and sox
# on a 60 s file, as whole processes (bench/compare-render).
BENCH_FLAGS ?= --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  --benchmark_display_aggregates_only=true

# Every part runs; then the target fails if the table or the comparison
# missed a goal. It builds in $(BUILD)/ as configured, and needs the
# benchmarks and the tool on there (their defaults).
bench: setup configure-build
	@for option in QUORBEL_BUILD_BENCH QUORBEL_BUILD_TOOLS; do \
	  grep -q "^$$option:BOOL=ON$$" $(BUILD)/CMakeCache.txt || \
	    { echo "make bench: $(BUILD)/ is configured with $$option off; drop it from CMAKE_OPTIONS" >&2; exit 1; }; \
	done
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel_bench quorbel_bench_table quorbel_io_floor quorbel Quorbel
	$(BUILD)/quorbel_bench $(BENCH_FLAGS) --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	@echo
	@status=0; $(BUILD)/quorbel_bench_table $(BUILD)/bench.json || status=$$?; \
	echo; bench/compare-render $(BUILD) || status=$$?; \
	if [ $$status -ne 0 ]; then echo "make bench: a goal missed or a part failed (above)" >&2; fi; exit $$status

# The instruction budget (bench/instruction-budget.txt), counted under
# valgrind: deterministic, so CI can hold the effect to it on any machine.
test-budget: setup build
	bench/instruction-budget $(BUILD)

# The committed inputs (seeds, and inputs that once found a fault) are copied into a scratch corpus
# in the build folder, where libFuzzer adds what it finds; crashes land in
# $(BUILD_FUZZ)/crashes/.
fuzz: setup
	$(CMAKE) -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORBEL_BUILD_FUZZ=ON -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF
	$(CMAKE) --build $(BUILD_FUZZ) -j $(JOBS) --target quorbel_fuzz
	mkdir -p $(BUILD_FUZZ)/corpus $(BUILD_FUZZ)/crashes
	cp tests/fuzz/corpus/* $(BUILD_FUZZ)/corpus/
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(BUILD_FUZZ)/tests/fuzz/quorbel_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 \
	  -artifact_prefix=$(BUILD_FUZZ)/crashes/ $(BUILD_FUZZ)/corpus

windows:
	@scripts/setup windows
	$(CMAKE) -S . -B $(BUILD_WINDOWS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS)

test-windows: windows
	JOBS=$(JOBS) scripts/test-windows $(BUILD_WINDOWS)

arm64:
	@scripts/setup arm64
	$(CMAKE) -S . -B $(BUILD_ARM64) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
	  -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF
	$(CMAKE) --build $(BUILD_ARM64) -j $(JOBS)

# Every test program runs under qemu-aarch64, through CTest's emulator.
test-arm64: arm64
	$(CTEST) --test-dir $(BUILD_ARM64) --output-on-failure -j $(JOBS) --timeout 300

# The studio: the plug-in's sources built with Emscripten into quorbel.wasm,
# installed with the page next to the tool
# as $(BUILD)/studio/, which `quorbel studio` serves.
studio: setup build
	@scripts/setup web
	emcmake $(CMAKE) -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORBEL_BUILD_TESTS=OFF -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF -Wno-dev >/dev/null
	$(CMAKE) --build $(BUILD_WEB) -j $(JOBS) --target quorbel_studio_module
	rm -rf $(BUILD)/studio.new && mkdir -p $(BUILD)/studio.new
	cp -R studio/page/. $(BUILD)/studio.new/ && cp $(BUILD_WEB)/quorbel.wasm $(BUILD)/studio.new/
	rm -rf $(BUILD)/studio && mv $(BUILD)/studio.new $(BUILD)/studio

# puppeteer-core from the lock file, with every install script skipped: no
# package may fetch a browser. The tests use Debian's Chromium.
test-web: studio
	$(CMAKE) --build $(BUILD_WEB) -j $(JOBS) --target quorbel_golden_module
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
	QUORBEL_BUILD=$(abspath $(BUILD)) QUORBEL_BUILD_WEB=$(abspath $(BUILD_WEB)) node --test --test-concurrency=1 tests/web/

bench-web: studio
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
	QUORBEL_BUILD=$(abspath $(BUILD)) QUORBEL_BUILD_WEB=$(abspath $(BUILD_WEB)) node tests/web/bench.mjs

# The DAW plug-in, configured into $(BUILD)/ beside everything else.
lv2: setup
	@scripts/setup lv2
	$(call configure-build,-DQUORBEL_BUILD_LV2=ON)
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel_lv2_bundle

LV2_USER_DIR ?= $(HOME)/.lv2
install-lv2: lv2
	mkdir -p $(LV2_USER_DIR)
	rm -rf $(LV2_USER_DIR)/Quorbel.lv2.new && cp -R $(BUILD)/Quorbel.lv2 $(LV2_USER_DIR)/Quorbel.lv2.new
	rm -rf $(LV2_USER_DIR)/Quorbel.lv2 && mv $(LV2_USER_DIR)/Quorbel.lv2.new $(LV2_USER_DIR)/Quorbel.lv2
	@echo "installed $(LV2_USER_DIR)/Quorbel.lv2"

test-lv2: lv2
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel Quorbel quorbel_lv2_tests
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L lv2

# The Turtle comes from the native build's generator.
windows-lv2: lv2
	@scripts/setup windows
	$(CMAKE) -S . -B $(BUILD_WINDOWS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF -DQUORBEL_BUILD_LV2=ON \
	  -DQUORBEL_LV2_TURTLE_GENERATOR=$(abspath $(BUILD))/lv2/quorbel-lv2-turtle
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel-lv2-turtle
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS) --target quorbel_lv2_bundle

test-windows-lv2: windows-lv2
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel_lv2_descriptor_render
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS) --target quorbel_lv2_descriptor_render
	tests/lv2/compare-windows.sh $(BUILD) $(BUILD_WINDOWS)

# The DAW plug-ins on DPF, configured into $(BUILD)/ beside everything else
# (with the LV2 packages too: the tests host the LV2 build through lilv).
plugins: setup
	@scripts/setup lv2 plugins
	$(call configure-build,-DQUORBEL_BUILD_PLUGINS=ON -DQUORBEL_BUILD_LV2=ON)
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel_plugins

VST3_USER_DIR ?= $(HOME)/.vst3
CLAP_USER_DIR ?= $(HOME)/.clap
install-plugins: plugins
	@for pair in $(VST3_USER_DIR):Quorbel.vst3 $(CLAP_USER_DIR):Quorbel.clap $(LV2_USER_DIR):Quorbel.lv2; do \
	  dir=$${pair%%:*}; name=$${pair##*:}; mkdir -p $$dir && \
	  rm -rf $$dir/$$name.new && cp -R $(BUILD)/plugins/$$name $$dir/$$name.new && \
	  rm -rf $$dir/$$name && mv $$dir/$$name.new $$dir/$$name && echo "installed $$dir/$$name" || exit 1; \
	done

# Ardour's headless tools take part (scripts/setup ardour); configured again
# so that CMake finds them once installed.
test-plugins: plugins
	@scripts/setup ardour
	$(call configure-build,-DQUORBEL_BUILD_PLUGINS=ON -DQUORBEL_BUILD_LV2=ON)
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel Quorbel quorbel_plugin_tests quorbel_ardour_tests
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L '^(plugins|plugins-editor|plugins-editor-gui|ardour)$$'

test-ardour: plugins
	@scripts/setup ardour
	$(call configure-build,-DQUORBEL_BUILD_PLUGINS=ON -DQUORBEL_BUILD_LV2=ON)
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel Quorbel quorbel_ardour_tests
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L ardour

# VST3 and CLAP for Windows (no LV2: DPF writes its Turtle by loading the
# module), and a render program of ours for each system.
windows-plugins: plugins
	@scripts/setup windows
	$(CMAKE) -S . -B $(BUILD_WINDOWS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DQUORBEL_BUILD_TOOLS=OFF -DQUORBEL_BUILD_BENCH=OFF -DQUORBEL_BUILD_PLUGINS=ON
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS) --target quorbel_plugins quorbel_plugin_render

test-windows-plugins: windows-plugins
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target quorbel_plugin_render
	JOBS=$(JOBS) scripts/test-windows $(BUILD_WINDOWS) -L plugins
	tests/plugins/compare-windows.sh $(BUILD) $(BUILD_WINDOWS)

clean:
	rm -rf $(BUILD) $(BUILD_DEBUG) $(BUILD_SANITIZE) $(BUILD_FUZZ) $(BUILD_WINDOWS) $(BUILD_ARM64) $(BUILD_WEB)
