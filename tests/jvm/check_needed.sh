#!/usr/bin/env bash
# Fails when the shared library needs anything at run time outside what a phone provides: the C
# and C++ runtimes, EGL, GLESv2, zlib and libpng. Usage: check_needed.sh LIBRARY
set -euo pipefail
lib="$1"
allowed='^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|ld-linux-x86-64\.so\.2|ld-linux-aarch64\.so\.1|ld-linux-armhf\.so\.3|libEGL\.so\.1|libGLESv2\.so\.2|libz\.so\.1|libpng16\.so\.16)$'
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
if [ -z "$needed" ]; then
  echo "FAIL no NEEDED entries read from $lib"
  exit 1
fi
bad=0
for n in $needed; do
  if [[ "$n" =~ $allowed ]]; then
    echo "ok   $n"
  else
    echo "FAIL $n is not a library the phone provides"
    bad=1
  fi
done
exit $bad
