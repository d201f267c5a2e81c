# aarch64-linux-gnu with Debian's g++-aarch64-linux-gnu; tests under qemu-aarch64-static.
set(TVX_TRIPLE aarch64-linux-gnu)
set(TVX_PROCESSOR aarch64)
set(TVX_QEMU aarch64)
set(TVX_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
