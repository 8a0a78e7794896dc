#!/bin/sh
# Starts and stops the wine server and prefix that the Windows build's tests share.
#
# A persistent server, and a prefix booted before the first test, keep wine's helper processes
# (services, rpcss, winedevice) from starting inside a test and holding its output open, and
# keep wine's note about a new prefix off the standard error of the tests that watch it.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the build's own prefix}"

case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    # A server still running for this prefix, from an earlier run, would refuse a persistent one.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 64
    ;;
esac
