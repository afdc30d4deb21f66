# Cross build for 64-bit Arm Linux with Debian's aarch64 cross compilers
# (g++-aarch64-linux-gnu), its programs run under qemu-aarch64 (qemu-user).
#
#   cmake -S . -B build-arm64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# The target's C and C++ runtimes come with the cross compiler, in
# /usr/aarch64-linux-gnu; qemu-aarch64 loads them from there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORBEL_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUORBEL_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORBEL_ARM64_TRIPLE}-g++)

set(QUORBEL_ARM64_SYSROOT /usr/${QUORBEL_ARM64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${QUORBEL_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the target's programs under the user-mode emulator.
find_program(QUORBEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORBEL_QEMU_AARCH64} -L ${QUORBEL_ARM64_SYSROOT})
