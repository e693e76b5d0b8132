#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velmora.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=scripts/debian.sh
source scripts/debian.sh
scripts/setup.sh run
exec build/velmora
