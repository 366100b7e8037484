set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc)

# Static, so that qemu needs no target libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-warn-rwx-segments")
set(CMAKE_CXX_FLAGS_INIT "-fno-pie -Wno-psabi")
