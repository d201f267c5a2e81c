# A build for another architecture with Debian's cross compiler
# (g++-TRIPLE) and its libraries in /usr/TRIPLE; the tests run under
# qemu-user-static. Included by one file per target, which sets
# TVX_TRIPLE, TVX_PROCESSOR, TVX_QEMU, TVX_LOADER (the target's dynamic
# loader, in /usr/TRIPLE/lib).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TVX_PROCESSOR})
set(CMAKE_C_COMPILER ${TVX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TVX_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TVX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${TVX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every test program, and every program a test starts, runs through this:
# the target's own loader, given its libraries' folder. Not qemu's -L
# /usr/TRIPLE, which makes the emulator look up every absolute path in that
# folder first, the root folder itself included, so that a walk from "/"
# would find the cross libraries' folder instead of the machine's root.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${TVX_QEMU}-static
    /usr/${TVX_TRIPLE}/lib/${TVX_LOADER} --library-path /usr/${TVX_TRIPLE}/lib)
