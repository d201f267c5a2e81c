# s390x-linux-gnu with Debian's g++-s390x-linux-gnu; tests under qemu-s390x-static.
set(TVX_TRIPLE s390x-linux-gnu)
set(TVX_PROCESSOR s390x)
set(TVX_QEMU s390x)
set(TVX_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
