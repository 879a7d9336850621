#!/usr/bin/env bash
# Installs the Debian packages the test suite needs, when any is missing.
set -eu
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have objcopy || need+=(binutils)
have srec_cat || need+=(srecord)
have gzip || need+=(gzip)
have mandoc || need+=(mandoc)
have groff || need+=(groff-base)
have dpkg || need+=(dpkg)
# The packages and their checkers.
have lintian || need+=(lintian)
have rpmbuild || need+=(rpm)
have rpmlint || need+=(rpmlint)
have rpm2cpio || need+=(rpm2cpio)
have cpio || need+=(cpio)
have unzip || need+=(unzip)
have git || need+=(git)
# The release build links against musl when it is there (see CMakeLists.txt).
have musl-gcc || need+=(musl-tools)
# The Windows build and wine to run its tests.
have x86_64-w64-mingw32-g++ || need+=(g++-mingw-w64-x86-64 mingw-w64)
have wine || need+=(wine wine64)
# A pseudo-terminal for the Windows build's console test (tests/windows.sh).
have script || need+=(bsdutils)
# Cross builds for a big-endian and a 32-bit processor, run under qemu-user.
have s390x-linux-gnu-g++ || need+=(g++-s390x-linux-gnu)
have i686-linux-gnu-g++ || need+=(g++-i686-linux-gnu)
{ have qemu-s390x-static && have qemu-i386-static; } || need+=(qemu-user-static)
# libFuzzer's runtime comes in a package of its own.
if have clang++; then
    probe=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' > "$probe/f.cpp"
    if ! clang++ -fsanitize=fuzzer "$probe/f.cpp" -o "$probe/f" 2>/dev/null; then
        need+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
    fi
    rm -rf "$probe"
else
    need+=(libclang-rt-14-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "missing: ${need[*]}; install them (apt-get install ${need[*]}) and run again" >&2
        exit 1
    fi
    echo "== installing ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
