# SPDX-License-Identifier: GPL-2.0
#
# Compiling freestanding C++ in a Kbuild build: the kernel's own flags for
# this object (c_flags, expanded when the recipe runs), minus what C++
# rejects, plus the C++ switches that keep the object free of a runtime
# (no exceptions, RTTI, guard variables, atexit or unwind tables).  Include
# with TAVIK_ROOT set; use with "$(call if_changed_dep,cxx_o)".

# The C++ compiler that matches the kernel's C compiler.
TAVIK_CXX ?= $(if $(findstring clang,$(CC)),$(subst clang,clang++,$(CC)),$(subst gcc,g++,$(CC)))

tavik_cxx_rejects := -std=gnu11 -std=gnu89 -Wno-pointer-sign -Werror=strict-prototypes \
	-Werror=implicit-function-declaration -Werror=implicit-int \
	-Werror=incompatible-pointer-types -Werror=designated-init -Wstrict-prototypes \
	-Wdeclaration-after-statement -Wmissing-prototypes -Wold-style-definition

# Linux 6.1 no longer puts the compiler's own include folder on the path;
# the C++ sources need it for <stdint.h> and <stddef.h>.
tavik_cxx_isystem := -isystem $(shell $(TAVIK_CXX) -print-file-name=include)

tavik_cxx_flags = -std=gnu++17 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
	-fno-use-cxa-atexit -ffreestanding -nostdinc -nostdinc++ \
	-fno-asynchronous-unwind-tables -fno-unwind-tables $(tavik_cxx_isystem) \
	$(TAVIK_CXXFLAGS)

# compiler_types.h is C: the C++ sources need none of it.
quiet_cmd_cxx_o = C++ $(quiet_modtag) $@
      cmd_cxx_o = $(TAVIK_CXX) $(filter-out $(tavik_cxx_rejects), \
		  $(subst -include $(srctree)/include/linux/compiler_types.h,,$(c_flags))) \
		  $(tavik_cxx_flags) -c -o $@ $<
