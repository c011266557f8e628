# velk-plugin.mk: a libvelk.so for velk-cli, built with make. Set
# VELK_SOURCES to the plugin's C files and include this file, which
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
# declaration refused, and a link that fails when an entry point is missing
# or a reference resolves nowhere.

PKG_CONFIG ?= pkg-config
VELK_CLI ?= velk-cli
VELK_PLUGIN_CHECK ?= velk-plugin-check

VELK_CFLAGS = -fPIC -fvisibility=hidden -Werror=missing-prototypes \
  $(shell $(PKG_CONFIG) --cflags velk-plugin)
VELK_LDFLAGS = -shared -Wl,-z,defs -Wl,-z,noexecstack \
  -Wl,--require-defined=Add -Wl,--require-defined=Subtract \
  -Wl,--require-defined=Multiply -Wl,--require-defined=Divide

# `make` alone builds the plugin, whoever gives its rule.
.DEFAULT_GOAL := libvelk.so

ifneq ($(strip $(VELK_SOURCES)),)
libvelk.so: $(VELK_SOURCES)
	$(CC) $(VELK_CFLAGS) $(CPPFLAGS) $(CFLAGS) $(VELK_LDFLAGS) $(LDFLAGS) -o $@ $(filter %.c,$^) $(LDLIBS)
endif

# The plugin's folder first on the loader's path, as velk-cli's own search
# must find it: --which fails when another libvelk.so answers instead.
VELK_RUN = LD_LIBRARY_PATH=$(CURDIR)$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH}

check: libvelk.so
	$(VELK_RUN) $(VELK_PLUGIN_CHECK) --which libvelk.so
	$(VELK_RUN) $(VELK_CLI)

# Double-colon: a Makefile that includes this one may add to it.
clean::
	rm -f libvelk.so

.PHONY: check clean
