#!/usr/bin/env bash
# The layers of the design, kept by the includes: a folder includes headers of
# its own folder and of the folders below it only. platform; launcher on
# platform; common on launcher; each program folder (shell, maintenance,
# entry, posting, reports, exchange) on common; app on all. What two program
# folders share belongs in common. The programs and common never include the
# platform headers that hand out the Machine or the host.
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
# The programs (and common under them) reach the emulated PC through Runtime
# only: the headers that hand out the Machine or touch the host are the
# platform's owners' (launcher, app, tests).
owners_only="machine.h runtime_machine.h headless.h host_files.h machine_folder.h terminal.h terminal_keys.h display.h"
for folder in common shell maintenance entry posting reports exchange; do
  for header in $owners_only; do
    while IFS= read -r hit; do
      [ -n "$hit" ] || continue
      echo "$hit: $folder/ may not include platform/$header (programs use Runtime)"
      status=1
    done < <(grep -rnE "^\s*#\s*include\s+\"platform/$header\"" --include='*.cpp' --include='*.h' "$folder" 2>/dev/null)
  done
done
[ $status -eq 0 ] && echo "every include keeps to its layer"
exit $status
