# 64-bit ARM Linux, cross-compiled with Debian's g++-aarch64-linux-gnu. The
# programs are static, so QEMU's user-mode emulator runs them here without
# ARM libraries of its own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(kysely_platform "64-bit ARM Linux")
set(kysely_triplet aarch64-linux-gnu)
set(kysely_compiler_package g++-aarch64-linux-gnu)
set(kysely_emulator qemu-aarch64)
set(kysely_packages ${kysely_compiler_package} qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/cross-compiler.cmake)
