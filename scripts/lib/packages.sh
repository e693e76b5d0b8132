#!/usr/bin/env bash
# Installing the Debian packages a script needs: as root with apt, as anyone else by naming
# the line to run. Source it; it defines one function only.

# shellcheck source=scripts/lib/common.sh
source "${BASH_SOURCE[0]%/*}/common.sh"

# installMissing WHAT PACKAGE...: installs the PACKAGEs that are not installed (each once), as
# root; as anyone else prints the line to install them (WHAT names what needs them) and
# exits 1.
installMissing() {
  local what=$1 missing=() pkg status
  shift
  local -A seen=()
  for pkg in "$@"; do
    [ -n "${seen[$pkg]:-}" ] && continue
    seen[$pkg]=1
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done
  [ "${#missing[@]}" = 0 ] && return 0
  if [ "$EUID" != 0 ]; then
    echo "$what needs these Debian packages, which are not installed. As root, run:" >&2
    echo "  su -c 'apt-get install --no-install-recommends ${missing[*]}'" >&2
    echo "(or, where sudo is set up: sudo apt-get install --no-install-recommends ${missing[*]})" >&2
    echo "Then run this command again." >&2
    exit 1
  fi
  log "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q >&2 || return 1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" >&2
}
