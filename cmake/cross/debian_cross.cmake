# A build for another Linux CPU with Debian's cross compiler (g++-<triplet>), against the private
# sysroot that scripts/arm-sysroot unpacks into build/sysroot/<arch>; the test programs run under
# qemu-user with that sysroot as the root of their file lookups (their loader, libraries and
# Mesa's drivers). Included by the per-CPU files next to it, which set SK_CROSS_TRIPLET,
# SK_CROSS_PROCESSOR, SK_CROSS_ARCH (Debian's name) and SK_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SK_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${SK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SK_CROSS_TRIPLET}-g++)

get_filename_component(sk_sysroot "${CMAKE_CURRENT_LIST_DIR}/../../build/sysroot/${SK_CROSS_ARCH}" ABSOLUTE)
if(NOT EXISTS "${sk_sysroot}/usr/include/zlib.h")
  message(FATAL_ERROR "no ${SK_CROSS_ARCH} sysroot at ${sk_sysroot}: run scripts/arm-sysroot ${SK_CROSS_ARCH}")
endif()
set(CMAKE_SYSROOT "${sk_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (the build machine's) reads the target's .pc files, with their paths in the sysroot.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} "${sk_sysroot}/usr/lib/${SK_CROSS_TRIPLET}/pkgconfig:${sk_sysroot}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sk_sysroot}")

find_program(sk_qemu ${SK_CROSS_QEMU})
if(sk_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${sk_qemu};-L;${sk_sysroot}")
endif()
