#!/usr/bin/env bash
# Checks the Windows ZIP: exactly the game, SDL3.dll, LICENSE.txt and README.txt in one
# folder, the texts with Windows' line ends, both programs stripped, SDL3.dll the same bytes
# as the installer's (stripped at another time), and every DLL the executables import either
# in that folder or part of Windows itself.
#   package_test.sh zip ZIP OBJDUMP STAGE  the package passes; STAGE is the installer's files
#   package_test.sh rejects EXE OBJDUMP    a program needing the MinGW runtime DLLs fails
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

# DLLs every 64-bit Windows since 7 has in System32 (msvcrt.dll included: it is a system
# component there, the C runtime MinGW links against).
windowsDlls=(advapi32.dll bcrypt.dll cfgmgr32.dll comdlg32.dll dwmapi.dll gdi32.dll hid.dll
             imm32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll
             rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll
             winmm.dll winspool.drv ws2_32.dll)

# checkImports OBJDUMP FOLDER FILE: prints each import of FILE found neither in FOLDER nor
# in Windows; fails if there is one.
checkImports() {
  local objdump=$1 folder=$2 file=$3 dll lower bad=0 imports found
  imports=$("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }')
  while read -r dll; do
    [ -n "$dll" ] || continue
    lower=${dll,,}
    if [[ " ${windowsDlls[*]} " == *" $lower "* ]]; then continue; fi
    found=$(find "$folder" -maxdepth 1 -iname "$dll")
    if [ -n "$found" ]; then continue; fi
    echo "${file##*/} imports $dll, which is neither in the package nor part of Windows"
    bad=1
  done <<<"$imports"
  return "$bad"
}

# checkStripped OBJDUMP FILE: fails if FILE keeps a symbol table or debugging information.
checkStripped() {
  local flags
  flags=$("$1" -f "$2" | grep '^architecture:')
  if [[ "$flags" == *HAS_SYMS* || "$flags" == *HAS_DEBUG* ]]; then
    echo "$(basename "$2") is not stripped: $flags"
    return 1
  fi
}

# checkCrlf FILE: fails unless every line of FILE ends in CR LF (a last line without its
# line end counts as a line without CR).
checkCrlf() {
  if grep -qE $'(^|[^\r])$' "$1"; then
    echo "$(basename "$1") has lines not ending in CR LF"
    return 1
  fi
}

mode=$1
case "$mode" in
  zip)
    zip=$2 objdump=$3 stage=$4
    work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-zip.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && cmake -E tar xf "$zip")
    top=$(basename "$zip" .zip)
    [ -d "$work/$top" ] || { echo "the package has no folder $top"; exit 1; }
    listing=$(cd "$work" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
    wanted="$top $top/LICENSE.txt $top/README.txt $top/SDL3.dll $top/velmora.exe "
    [ "$listing" = "$wanted" ] || { echo "package holds: $listing"; echo "wanted: $wanted"; exit 1; }
    grep -q "The Velmora authors" "$work/$top/LICENSE.txt" || { echo "LICENSE.txt names no authors"; exit 1; }
    checkCrlf "$work/$top/LICENSE.txt"
    checkCrlf "$work/$top/README.txt"
    checkStripped "$objdump" "$work/$top/velmora.exe"
    checkStripped "$objdump" "$work/$top/SDL3.dll"
    cmp "$work/$top/SDL3.dll" "$stage/SDL3.dll" || { echo "SDL3.dll differs from the installer's"; exit 1; }
    checkImports "$objdump" "$work/$top" "$work/$top/velmora.exe"
    checkImports "$objdump" "$work/$top" "$work/$top/SDL3.dll"
    dllBytes=$(stat -c %s "$work/$top/SDL3.dll")
    echo "package: $listing; texts in CR LF; stripped, SDL3.dll $dllBytes" \
      "bytes as in the installer; imports only the package's DLLs and Windows'"
    ;;
  rejects)
    exe=$2 objdump=$3
    if report=$(checkImports "$objdump" "$(dirname "$exe")" "$exe"); then
      echo "the check passed a program that needs the MinGW runtime"
      exit 1
    fi
    echo "$report"
    grep -q "imports libstdc++-6.dll" <<<"$report"
    ;;
  *)
    echo "usage: $0 zip ZIP OBJDUMP STAGE | rejects EXE OBJDUMP" >&2
    exit 2
    ;;
esac
