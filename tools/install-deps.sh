#!/bin/sh
# Installs the Debian packages the build and the tests need, only when one is missing.
set -e
# libclang-rt-14-dev holds libFuzzer, which clang only recommends;
# libengine-pkcs11-openssl lets osslsigncode sign with a key on a PKCS#11
# token, and softhsm2 is the token the tests make.
pkgs="cmake make g++-mingw-w64-i686 wine wine32:i386 xvfb xdotool x11-utils imagemagick
liblnk-utils python3-pefile python3-pil fonts-wqy-zenhei mono-mcs locales googletest lzma-dev
g++ clang libclang-rt-14-dev clang-tidy clang-format cppcheck osslsigncode openssl
libengine-pkcs11-openssl softhsm2"
# `install-deps.sh bench`: only what make bench adds, the peer's compiler and the tracer.
[ "$1" = bench ] && pkgs="nsis strace"
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Wine takes its ANSI code page from the locale: 936, the installer's own
# texts', from zh_CN.UTF-8; the tests also run under 1252 and 932.
locales=""
for locale in zh_CN en_US ja_JP; do
    locale -a 2>/dev/null | grep -qix "$locale.utf8" || locales="$locales $locale.UTF-8"
done
[ -z "$missing$locales" ] && exit 0
# Root installs, or a user whom sudo lets; anyone else is told what to ask for.
if [ "$(id -u)" = 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -v; then
    sudo=sudo
else
    echo "These are missing, and this user cannot install them:" >&2
    [ -n "$missing" ] && echo "  Debian packages:$missing" >&2
    [ -n "$locales" ] && echo "  locales:$locales" >&2
    echo "Someone who may install packages runs, in this folder:" >&2
    echo "  sudo sh tools/install-deps.sh${1:+ $1}" >&2
    [ -n "$missing" ] && echo "or: sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install$missing" >&2
    exit 1
fi
if [ -n "$missing" ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
for locale in $locales; do
    grep -q "^$locale UTF-8" /etc/locale.gen 2>/dev/null || echo "$locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
done
[ -n "$locales" ] && $sudo locale-gen >/dev/null
exit 0
