#!/bin/sh
# Installs the Debian packages the build and the tests need, only when one is missing.
set -e
# libclang-rt-14-dev holds libFuzzer, which clang only recommends.
pkgs="cmake make g++-mingw-w64-i686 wine wine32:i386 xvfb xdotool x11-utils imagemagick
liblnk-utils python3-pefile python3-pil fonts-wqy-zenhei mono-mcs locales googletest lzma-dev
g++ clang libclang-rt-14-dev clang-tidy clang-format cppcheck osslsigncode openssl"
# `install-deps.sh bench`: only what make bench adds, the peer's compiler and the tracer.
[ "$1" = bench ] && pkgs="nsis strace"
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    [ "$(id -u)" = 0 ] && sudo="" || sudo=sudo
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
# Wine takes its ANSI code page from the locale: 936, the installer's own
# texts', from zh_CN.UTF-8; the tests also run under 1252 and 932.
for locale in zh_CN en_US ja_JP; do
    locale -a 2>/dev/null | grep -qix "$locale.utf8" && continue
    [ "$(id -u)" = 0 ] && sudo="" || sudo=sudo
    grep -q "^$locale.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$locale.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    generate=1
done
[ -n "$generate" ] && $sudo locale-gen >/dev/null
exit 0
