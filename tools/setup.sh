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
# Linux program; some virtual machines cannot run those at all.
warn_no32()
{
  if [ -x /usr/lib/wine/wine ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "setup: warning: this machine cannot run 32-bit x86 programs (Wine's 32-bit loader fails to start);" \
         "the Windows and end-to-end tests cannot run here"
  fi
}
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  warn_no32
  exit 0
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
echo "setup: done"
warn_no32
