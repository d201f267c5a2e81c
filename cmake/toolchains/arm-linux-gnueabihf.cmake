# arm-linux-gnueabihf with Debian's g++-arm-linux-gnueabihf; tests under qemu-arm-static.
set(TVX_TRIPLE arm-linux-gnueabihf)
set(TVX_PROCESSOR arm)
set(TVX_QEMU arm)
set(TVX_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
