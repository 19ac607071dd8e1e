# Settings shared by the cross toolchains of this folder: Debian's cross
# compiler for the target triplet V0SEED_CROSS_TRIPLET (package
# g++-<triplet>), libraries and headers from its tree /usr/<triplet>, and
# qemu-user to run what is built (qemu-<processor> -L /usr/<triplet>).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${V0SEED_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${V0SEED_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${V0SEED_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${V0SEED_CROSS_TRIPLET})
