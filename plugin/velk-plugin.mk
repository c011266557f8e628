# velk-plugin.mk: a libvelk.so for velk-cli, built with make. Set
# VELK_SOURCES to the plugin's C and C++ files and include this file, which
# pkg-config names:
#
#   VELK_SOURCES = velk.c
#   include $(shell pkg-config --variable=makefile velk-plugin)
#
# `make` builds libvelk.so, `make check` runs velk-plugin-check on it and
# then velk-cli with it, `make clean` removes it. A plugin built another way
# (rustc, go) gives its own rule for libvelk.so and gets the same check.
# The flags are those of velk-plugin(7), which shows them from this file:
# only the four entry points exported, a definition without the header's
# declaration refused (g++ says so under -Wmissing-declarations, clang++
# under -Wmissing-prototypes), debug information for the checker (a -g
# option of one's own in CFLAGS or CXXFLAGS, which come after, decides
# instead), and a link that fails when an entry point is missing or a
# reference resolves nowhere.

PKG_CONFIG ?= pkg-config
VELK_CLI ?= velk-cli
VELK_PLUGIN_CHECK ?= velk-plugin-check
# Options for velk-plugin-check in `make check`, before its own --which.
VELK_PLUGIN_CHECK_FLAGS ?=

VELK_CFLAGS = -fPIC -fvisibility=hidden -g -Werror=missing-prototypes \
  $(shell $(PKG_CONFIG) --cflags velk-plugin)
VELK_CXX_MISSING = $(if $(findstring clang,$(shell $(CXX) --version)),-Werror=missing-prototypes,-Werror=missing-declarations)
VELK_CXXFLAGS = -fPIC -fvisibility=hidden -g $(VELK_CXX_MISSING) \
  $(shell $(PKG_CONFIG) --cflags velk-plugin)
VELK_LDFLAGS = -shared -Wl,-z,defs -Wl,-z,noexecstack \
  -Wl,--require-defined=Add -Wl,--require-defined=Subtract \
  -Wl,--require-defined=Multiply -Wl,--require-defined=Divide

# `make` alone builds the plugin, whoever gives its rule.
.DEFAULT_GOAL := libvelk.so

# The sources by kind: C, C++, and headers, which are prerequisites only.
VELK_C_SOURCES = $(filter %.c,$(VELK_SOURCES))
VELK_CXX_SOURCES = $(filter %.cc %.cp %.cpp %.cxx %.c++ %.C,$(VELK_SOURCES))
VELK_HEADERS = $(filter %.h %.hh %.hpp %.hxx %.h++ %.H,$(VELK_SOURCES))
VELK_OTHER_SOURCES = $(filter-out $(VELK_C_SOURCES) $(VELK_CXX_SOURCES) $(VELK_HEADERS),$(VELK_SOURCES))
ifneq ($(strip $(VELK_OTHER_SOURCES)),)
$(error velk-plugin.mk: VELK_SOURCES names $(VELK_OTHER_SOURCES), which is neither C (.c) nor C++ (.cpp, .cc, .cxx) nor a header: give a rule of your own for libvelk.so to build it)
endif

ifneq ($(strip $(VELK_SOURCES)),)
# Each source compiled on its own, by its language's compiler and flags, to
# an object in this folder; linked as C++ when there is any C++.
VELK_OBJECTS = $(addsuffix .o,$(notdir $(basename $(VELK_C_SOURCES) $(VELK_CXX_SOURCES))))
ifneq ($(strip $(VELK_CXX_SOURCES)),)
VELK_LINK = $(CXX) $(CXXFLAGS)
else
VELK_LINK = $(CC) $(CFLAGS)
endif
define velk_compile
$(addsuffix .o,$(notdir $(basename $(1)))): $(1) $(VELK_HEADERS)
	$(2) -c -o $$@ $$<
endef
$(foreach source,$(VELK_C_SOURCES),$(eval $(call velk_compile,$(source),$$(CC) $$(VELK_CFLAGS) $$(CPPFLAGS) $$(CFLAGS))))
$(foreach source,$(VELK_CXX_SOURCES),$(eval $(call velk_compile,$(source),$$(CXX) $$(VELK_CXXFLAGS) $$(CPPFLAGS) $$(CXXFLAGS))))

libvelk.so: $(VELK_OBJECTS)
	$(VELK_LINK) $(VELK_LDFLAGS) $(LDFLAGS) -o $@ $^ $(LDLIBS)
endif

# The plugin's folder first on the loader's path, as velk-cli's own search
# must find it: --which fails when another libvelk.so answers instead.
VELK_RUN = LD_LIBRARY_PATH=$(CURDIR)$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH}

check: libvelk.so
	$(VELK_RUN) $(VELK_PLUGIN_CHECK) $(VELK_PLUGIN_CHECK_FLAGS) --which libvelk.so
	$(VELK_RUN) $(VELK_CLI)

# Double-colon: a Makefile that includes this one may add to it.
clean::
	rm -f libvelk.so $(VELK_OBJECTS)

.PHONY: check clean
