# The two commands of a fresh Debian 12 machine: `make test` and `make run`. Everything else they need is installed
# by scripts/install-deps, which runs again whenever it or the interface's lock file changed.
PRESET ?= dev
BUILD := build/$(PRESET)
STAMP := build/.deps-stamp
JOBS ?= $(shell nproc)
# Paths relative to the checkout, and debug objects not keyed on the build folder, so a fresh clone elsewhere still
# hits the compiler cache (a hit's debug information names the folder it was first built in); plain logs. The
# benchmarks that start the stand-in find it through QUV_SOURCE_DIR, which ctest sets for the tests.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export QUV_SOURCE_DIR := $(CURDIR)
export NO_COLOR := 1
# Every npm and npx started from here: no notice of a newer npm, which this machine takes from its packages.
export NPM_CONFIG_UPDATE_NOTIFIER := false

.PHONY: all deps build web stand-in-bundle test test-cpp test-web test-stand-in stand-in run bench check-files clean

all: build

$(STAMP): scripts/install-deps $(wildcard web/package-lock.json) $(wildcard tools/stand-in/package-lock.json)
	@scripts/install-deps
	@mkdir -p build && touch $(STAMP)

deps: $(STAMP)

# The page is built again only when one of its inputs changed, so an unchanged page never re-embeds the assets.
WEB_INPUTS := $(shell find web/src web/index.html web/package.json web/vite.config.ts web/tsconfig*.json \
                -type f 2>/dev/null)

web: $(if $(wildcard web/package.json),web/dist/index.html)

# The bundlers' output (a line per asset) goes to a log, shown only when the step fails; so does the compiler's in
# `make run`.
quiet = log=$(CURDIR)/build/$(2).log; echo "$(3); its output goes to build/$(2).log"; mkdir -p build; (cd web && npm run --silent $(1)) >$$log 2>&1 || { cat $$log; exit 1; }

web/dist/index.html: $(STAMP) $(WEB_INPUTS)
	@$(call quiet,build,web-build,Building the interface (web/dist))
	@touch $@

# The stand-in service is the interface's service (web/src/testing/fake-service), bundled for Node.
STAND_IN := tools/stand-in/dist/stand-in.cjs

stand-in-bundle: $(STAND_IN)

$(STAND_IN): $(STAMP) $(WEB_INPUTS) web/vite.stand-in.config.ts
	@$(call quiet,build:stand-in,stand-in-build,Building the stand-in service (tools/stand-in/dist))
	@touch $@

$(BUILD)/build.ninja: $(STAMP) CMakeLists.txt CMakePresets.json
	@cmake --preset $(PRESET) >/dev/null

build: $(STAMP) web $(STAND_IN) $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

test-cpp: build
	@ctest --preset $(PRESET) -j $(JOBS)

test-web: $(STAMP)
	@if [ -f web/package.json ]; then cd web && npm test --silent; fi

test-stand-in: $(STAMP) $(STAND_IN)
	@cd tools/stand-in && npm test --silent

# The stand-in service in the foreground, on QUV_STANDIN_PORT (a free port when 0).
QUV_STANDIN_PORT ?= 47800
stand-in: $(STAMP) $(STAND_IN)
	@node tools/stand-in/server.js --port $(QUV_STANDIN_PORT)

# C++ tests first, then the stand-in's and the interface's, so the output ends with the summaries.
test: build
	@status=0; \
	ctest --preset $(PRESET) -j $(JOBS) || status=1; \
	(cd tools/stand-in && npm test --silent) || status=1; \
	if [ -f web/package.json ]; then (cd web && npm test --silent) || status=1; fi; \
	exit $$status

# The program against the stand-in service on loopback. Builds only what the program needs.
run: $(STAMP) web $(STAND_IN) $(BUILD)/build.ninja
	@log=$(CURDIR)/build/program-build.log; \
	echo "Building the program ($(BUILD)/app/quv-desktop, minutes the first time); its output goes to build/program-build.log"; \
	cmake --build $(BUILD) -j $(JOBS) --target quv-desktop >$$log 2>&1 || { cat $$log; exit 1; }
	@scripts/run-with-stand-in $(BUILD)/app/quv-desktop

# The bench preset is the release build whose program can be pointed at the stand-in service. Its warnings are not
# errors: the optimiser's analyses that only this build runs raise false alarms as inlining and the unity batches
# change, and one must not stop the measurements. Their count is repeated after the benchmarks' long output instead,
# so that none passes unseen.
BENCH_LOG := build/bench-build.log
bench: $(STAMP) web $(STAND_IN)
	@cmake --preset bench >/dev/null
	@rm -f $(BENCH_LOG).failed; \
	{ cmake --build build/bench -j $(JOBS) 2>&1 || touch $(BENCH_LOG).failed; } | tee $(BENCH_LOG); \
	[ ! -e $(BENCH_LOG).failed ]
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] || continue; \
	  case "$$b" in *webview) scripts/with-private-display -- dbus-run-session -- "$$b" ;; */bench_idle|*/bench_start) bench/idle-desktop "$$b" ;; \
	  *) "$$b" ;; esac; done; true
	@cd web && QUV_WEB_BENCH=1 npx vitest run --project bench
	@count=$$(grep -c "warning:" $(BENCH_LOG)); [ "$$count" -eq 0 ] || \
	  echo "make bench: its build printed $$count compiler warnings, which the dev build never sees ($(BENCH_LOG))"

# Every source compiled on its own, without the unity batches of the other builds: a file that compiles only beside
# the files of its batch (a name or an include it takes from them) fails here. Not part of `make test`.
check-files: $(STAMP) web
	@cmake --preset check-files >/dev/null
	@cmake --build build/check-files -j $(JOBS)

clean:
	rm -rf build
