#!/bin/sh
# Makes a fresh, throwaway Wine prefix for one test run: make-prefix.sh PREFIX
set -e
prefix=$1
export WINEPREFIX="$prefix" HOME="$prefix/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
wineserver -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$prefix/home"
wineboot -i >/dev/null 2>&1
wineserver -w
