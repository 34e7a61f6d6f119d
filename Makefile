# Two commands do all the set-up on a fresh Debian machine:
#   make run   installs what is missing, builds, opens the workbench on the sample knowledge base
#   make test  installs what is missing, builds, runs every test headless, on SQLite and on a
#              throwaway PostgreSQL server of its own
BUILD ?= build
JOBS  ?= 2
PACKAGES = cmake g++ make qt6-base-dev qt6-svg-dev libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql \
           qt6-translations-l10n libgtest-dev xvfb fonts-dejavu-core postgresql \
           qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver

.PHONY: all deps build run test clean

all: build

deps:
	@./tools/install-deps.sh $(PACKAGES)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@echo "Справочник: $(BUILD)/bin/manual/index.html (F1 в любом окне программы)"
	$(BUILD)/bin/zelmora

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(CURDIR)/tools/pg-test-server.sh ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD)
