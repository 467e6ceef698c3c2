#!/bin/sh
# The file systems of the hostile-environment tests, as Wine drives of the
# build's prefix: Q: a tmpfs of 512 KiB that a package of 1 MiB overfills,
# R: a read-only tmpfs with one directory. Needs root (the tests run as root).
#   hostile-fs.sh mount|umount <area> <wineprefix>
set -eu
area=$2
prefix=$3
case $1 in
  mount)
    mkdir -p "$area/full" "$area/ro" "$prefix/dosdevices"
    mountpoint -q "$area/full" && umount "$area/full"
    mountpoint -q "$area/ro" && umount "$area/ro"
    mount -t tmpfs -o size=512k,mode=0755 qovo-full "$area/full"
    mount -t tmpfs -o size=64k,mode=0755 qovo-ro "$area/ro"
    mkdir "$area/ro/existing"
    mount -o remount,ro "$area/ro"
    ln -sfn "$area/full" "$prefix/dosdevices/q:"
    ln -sfn "$area/ro" "$prefix/dosdevices/r:"
    ;;
  umount)
    rm -f "$prefix/dosdevices/q:" "$prefix/dosdevices/r:"
    status=0
    for m in "$area/full" "$area/ro"; do
      if mountpoint -q "$m"; then umount "$m" || status=1; fi
    done
    exit $status
    ;;
  *)
    echo "usage: $0 mount|umount <area> <wineprefix>" >&2
    exit 2
    ;;
esac
