#!/usr/bin/env bash
# Each program's manual page names every option and subcommand its --help names: the
# runner's and the desktop program's pages are made from their option tables, the tape
# tool's is written by hand, and an option added outside a table shows here.
#
#   tools/check_manuals.sh PROGRAM MANUAL [PROGRAM MANUAL ...]
set -uo pipefail
failed=0
while [ $# -ge 2 ]; do
  program=$1 manual=$2
  shift 2
  help=$("$program" --help)
  # The manual as it reads: roff's \- is a hyphen.
  text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$manual")
  words=$(printf '%s\n' "$help" | grep -oE '(^|[[:space:],\[])-{1,2}[a-z][a-z0-9-]*' |
    sed 's/^[^-]*//' | sort -u)
  # A usage line's first word after the program's name is a subcommand.
  name=$(basename "$program")
  subcommands=$(printf '%s\n' "$help" | sed -nE "s/^(usage:)? *$name ([a-z]+) .*/\2/p" | sort -u)
  for w in $words $subcommands; do
    # A here-string, not a pipe: grep -q leaves at the first match, and under pipefail the
    # writer's SIGPIPE would count as a miss.
    if ! grep -qe "$w" <<<"$text"; then
      echo "$manual does not name $w, which $name --help names"
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && echo "The manual pages name every option of --help."
exit "$failed"
