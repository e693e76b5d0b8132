#!/usr/bin/env bash
# The release the scripts name for this machine, from os-release files as Debian ships them:
# a stable release by its code name, testing (which calls itself by the next code name and
# has no VERSION_ID) as "testing", the name scripts/debian-root.sh makes roots for.
# Usage: release_test.sh SOURCE_DIR
set -euo pipefail

# shellcheck source=scripts/lib/debian-sources.sh
source "$1/scripts/lib/debian-sources.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
# Each case: the expected name, then the file's lines.
check() {
  local expected=$1 got
  shift
  printf '%s\n' "$@" >"$work/os-release"
  got=$(debianRelease "$work/os-release")
  if [ "$got" = "$expected" ]; then
    echo "ok: $expected"
  else
    echo "FAIL: expected '$expected', got '$got' from: $*"
    failed=1
  fi
}
check bookworm 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"' 'VERSION_ID="12"' \
  'VERSION="12 (bookworm)"' VERSION_CODENAME=bookworm ID=debian
check trixie 'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"' 'VERSION_ID="13"' \
  VERSION_CODENAME=trixie ID=debian
check testing 'PRETTY_NAME="Debian GNU/Linux forky/sid"' VERSION_CODENAME=forky ID=debian
exit "$failed"
