# 32-bit ARM (armv7 with hardware floating point, as a phone's armeabi-v7a) with Debian's
# g++-arm-linux-gnueabihf; see debian_cross.cmake.
set(SK_CROSS_TRIPLET arm-linux-gnueabihf)
set(SK_CROSS_PROCESSOR armv7l)
set(SK_CROSS_ARCH armhf)
set(SK_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake")
