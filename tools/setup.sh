#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root).
# Quick when everything is present: it only asks dpkg.
#
#   tools/setup.sh
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev
          g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
          wine wine32:i386 wine64 wixl msitools xvfb xauth xdotool imagemagick
          osslsigncode openssl python3 util-linux bc gcab clang libclang-rt-14-dev lintian)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
  need_update=1
fi
# Wine runs the 32-bit stub and its tests through its 32-bit loader, an i386
# Linux program; some virtual machines cannot run those at all. There the
# Windows tests run from a 64-bit build (tools/test.sh), which needs the
# x86_64 toolchain as well.
no32_packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
missing_of()
{
  local p
  missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
}
install_missing()
{
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  [ -n "${updated:-}" ] || apt-get update -q
  updated=1
  apt-get install -y -q "${missing[@]}"
}
missing_of "${packages[@]}"
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
else
  install_missing
fi
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "setup: this machine cannot run 32-bit x86 programs (Wine's 32-bit loader fails to start):" \
       "the Windows and end-to-end tests will run from a 64-bit build under 64-bit Wine"
  missing_of "${no32_packages[@]}"
  [ ${#missing[@]} -eq 0 ] || install_missing
fi
echo "setup: done"
