#!/usr/bin/env bash
# check_manpages.sh BUILD_DIR MAN_DIR: every option a program's usage text
# names is described in its manual page, and every page reads without a
# warning from man.
set -uo pipefail
build=$1 man=$2
status=0
while read -r program usage page; do
  options=$(QT_QPA_PLATFORM=offscreen "$build/bin/$program" "$usage" 2>&1 |
            grep -oE '(^|[][ ,(])--?[a-zA-Z][a-zA-Z0-9-]*' | sed 's/^[][ ,(]//' | sort -u)
  [ -n "$options" ] || { echo "$program $usage printed no options"; status=1; }
  for o in $options; do
    # roff writes a minus as \-
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$o")" "$man/$page" ||
      { echo "$page does not describe $o"; status=1; }
  done
done <<'PAGES'
teskc --help teskc.1
teskrun --help teskrun.1
teskvora -help teskvora.1
PAGES
for page in "$man"/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; status=1; }
done
[ $status -eq 0 ] && echo "manual pages ok"
exit $status
