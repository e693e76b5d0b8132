#!/usr/bin/env bash
# Every shell script of the tree passes shellcheck, with its check for lost statuses on
# (check-extra-masked-returns: a failure inside $(...) or <(...) that the command around it
# hides, which errexit cannot see). A script is a file named *.sh or one whose first line
# runs sh or bash, outside .git, node_modules, dist and the build trees. First the check
# itself: a script that loses a status must be reported.
# Usage: shellcheck_test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

source=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
kOptions=(--external-sources --enable=check-extra-masked-returns)
kSkipped=(
)

command -v shellcheck >/dev/null || fail "shellcheck is not installed (Debian package: shellcheck)"
shellcheck --version | sed -n 's/^version: /shellcheck /p'
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-shellcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== a lost status is reported"
cat >"$work/loses.sh" <<'LOSES'
#!/usr/bin/env bash
set -euo pipefail
echo "today: $(date --no-such-option)"
LOSES
if report=$(shellcheck "${kOptions[@]}" "$work/loses.sh"); then
  fail "shellcheck passed a script whose \$(...) fails unseen"
fi
grep -q 'SC2312' <<<"$report" || { echo "$report"; fail "the report does not name SC2312"; }
echo "reported: SC2312"

echo "== every shell script of the tree"
cd "$source"
files=$(find . \( -name .git -o -name node_modules -o -path ./dist -o -path './build*' \) -prune \
  -o -type f -print)
scripts=()
skipped=0
while read -r file; do
  file=${file#./}
  if [[ " ${kSkipped[*]} " == *" $file "* ]]; then
    skipped=$((skipped + 1))
    continue
  fi
  if [[ "$file" == *.sh ]]; then
    scripts+=("$file")
    continue
  fi
  IFS= read -r first <"$file" || true
  [[ "$first" =~ ^#!.*[/\ ](ba)?sh([[:space:]]|$) ]] && scripts+=("$file")
done <<<"$files"
# The entry points and the library at least, so a broken search cannot pass by finding none.
for wanted in .ci/run run.sh test.sh scripts/lib/common.sh scripts/lib/build-cache.sh; do
  [[ " ${scripts[*]} " == *" $wanted "* ]] || fail "the search did not find $wanted"
done
status=0
shellcheck "${kOptions[@]}" "${scripts[@]}" || status=$?
[ "$status" = 0 ] || fail "shellcheck reports the findings above (status $status)"
echo "shellcheck: ${#scripts[@]} scripts clean, $skipped skipped"
