#!/usr/bin/env bash
# Checks a built Debian package: lintian with no error or warning, the desktop entry
# and the AppStream metadata valid, and the package unpacked into a scratch root where
# its file types are known by name and by content and its programs run.
#
#   tools/check_package.sh PACKAGE.deb
set -euo pipefail
deb=${1:?the package}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

echo "lintian:"
lintian --fail-on error,warning "$deb" 2>/dev/null
echo "  no error or warning"

dpkg-deb -x "$deb" "$root/fs"
share=$root/fs/usr/share
desktop-file-validate "$share/applications/zilvart.desktop"
echo "desktop-file-validate: clean"
# Offline: the screenshots are on the project's site, not in the package.
appstreamcli validate --pedantic --no-net "$share"/metainfo/*.metainfo.xml

update-mime-database "$share/mime" 2>/dev/null
mkdir -p "$root/files"
printf '\x00\x01' > "$root/files/prog.ztp"
printf 'ZV01' > "$root/files/machine.zvs"
printf 'ZV01\x00\x00\x00\x00' > "$root/files/saved-without-a-name"
printf 'ZRP1\xf3\x00\x00\x00\x00' > "$root/files/run.zrp"
# Only the scratch root's data and no desktop's own lookup: the generic one reads the
# shared MIME database.
kind() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_DIRS="$share" \
    XDG_DATA_HOME="$root/home-data" xdg-mime query filetype "$1"
}
failed=0
expect() {
  local got
  got=$(kind "$root/files/$1")
  if [ "$got" = "$2" ]; then
    echo "xdg-mime: $1 is $got"
  else
    echo "xdg-mime: $1 is '$got', not $2"
    failed=1
  fi
}
expect prog.ztp application/x-zilvart-tape
expect machine.zvs application/x-zilvart-snapshot
expect saved-without-a-name application/x-zilvart-snapshot
expect run.zrp application/x-zilvart-replay
[ "$failed" = 0 ]

version=$(LD_LIBRARY_PATH= "$root/fs/usr/bin/zilvart-run" --version | head -1)
echo "from the scratch root: $version"
[ "${version#zilvart-run }" != "$version" ]
"$root/fs/usr/bin/zilvart" --version | head -1
man --warnings -l "$share/man/man1/zilvart-run.1.gz" >/dev/null
man --warnings -l "$share/man/man1/zilvart.1.gz" >/dev/null
# The completion, as bash-completion runs it: option names, the choices of --ram.
complete_line() {
  bash -c 'source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _zilvart_run zilvart-run "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    echo "${COMPREPLY[*]}"' "$share/bash-completion/completions/zilvart-run" "$@"
}
[ "$(complete_line zilvart-run --fram)" = "--frames" ]
[ "$(complete_line zilvart-run --ram '')" = "16 64" ]
echo "bash completion: --fram gives --frames, --ram gives 16 64"
echo "The package is clean."
