#!/usr/bin/env bash
# The layers of the design, kept by the includes: a folder includes headers of
# its own folder and of the folders below it only. platform; launcher on
# platform; common on launcher; each program folder (shell, maintenance,
# entry, posting, reports, exchange) on common; app on all. What two program
# folders share belongs in common.
set -u
root=${1:-.}
cd "$root" || exit 2
declare -A allowed=(
  [platform]="platform"
  [launcher]="launcher platform"
  [common]="common launcher platform"
  [shell]="shell common launcher platform"
  [maintenance]="maintenance common launcher platform"
  [entry]="entry common launcher platform"
  [posting]="posting common launcher platform"
  [reports]="reports common launcher platform"
  [exchange]="exchange common launcher platform"
)
folders="platform launcher common shell maintenance entry posting reports exchange app"
status=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    included=$(printf '%s' "$hit" | sed -E 's/.*#include "([a-z_]+)\/.*/\1/')
    case " $folders " in *" $included "*) ;; *) continue ;; esac
    case " ${allowed[$folder]} " in
      *" $included "*) ;;
      *) echo "$hit: $folder/ may not include $included/"; status=1 ;;
    esac
  done < <(grep -rnE '^\s*#\s*include\s+"[a-z_]+/' --include='*.cpp' --include='*.h' "$folder" 2>/dev/null)
done
[ $status -eq 0 ] && echo "every include keeps to its layer"
exit $status
