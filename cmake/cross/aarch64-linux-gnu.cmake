# arm64 (a phone's arm64-v8a) with Debian's g++-aarch64-linux-gnu; see debian_cross.cmake.
set(SK_CROSS_TRIPLET aarch64-linux-gnu)
set(SK_CROSS_PROCESSOR aarch64)
set(SK_CROSS_ARCH arm64)
set(SK_CROSS_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake")
