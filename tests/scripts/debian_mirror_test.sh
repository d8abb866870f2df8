#!/usr/bin/env bash
# Checks orvel_debian_mirror (scripts/debian-mirror.sh) against small apt sources files: which
# entry of which format names the mirror that set-up's backports source should use.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/debian-mirror.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check <case name> <expected mirror> <file name>=<contents>...
check() {
  local name=$1 expected=$2 files=() entry actual
  shift 2
  rm -rf "${work:?}"/*
  for entry in "$@"; do
    printf '%s\n' "${entry#*=}" >"$work/${entry%%=*}"
    files+=("$work/${entry%%=*}")
  done
  actual=$(orvel_debian_mirror bookworm "${files[@]}" "$work/missing.sources")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL $name: expected '$expected', got '$actual'"
    failures=$((failures + 1))
  fi
}

check "deb822 release after security stanza" "http://mirror.local/debian" \
  "debian.sources=Types: deb
URIs: http://mirror.local/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
# a comment inside the stanza
URIs: http://mirror.local/debian/
Suites: bookworm bookworm-updates
Components: main contrib"

check "deb822 field names in any case, several URIs" "http://proxy:3142/debian" \
  "a.sources=types: deb
uris: http://proxy:3142/debian http://deb.debian.org/debian
suites: bookworm
components: main"

check "deb822 disabled and source-only stanzas skipped" "http://second/debian" \
  "a.sources=Types: deb
URIs: http://disabled/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://sources-only/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://second/debian
Suites: bookworm
Components: main"

check "deb822 continuation lines" "http://continued/debian" \
  "a.sources=Types: deb
URIs:
 http://continued/debian
Suites: bookworm-updates
 bookworm
Components: main"

check "one-line entries with options and comments" "http://mirror.example/debian" \
  "sources.list=# deb http://commented/debian bookworm main
deb-src http://sources-only/debian bookworm main
deb http://security.example/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://mirror.example/debian/ bookworm main non-free"

check "third-party archive for the same codename skipped" "http://mirror.example/debian" \
  "docker.list=deb [arch=amd64] https://download.docker.com/linux/debian bookworm stable" \
  "docker.sources=Types: deb
URIs: https://download.docker.com/linux/debian
Suites: bookworm
Components: stable" \
  "debian.sources=Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main"

check "first file with a match wins" "http://from-list/debian" \
  "sources.list=deb http://from-list/debian bookworm main" \
  "debian.sources=Types: deb
URIs: http://from-sources/debian
Suites: bookworm
Components: main"

check "other release only: nothing" "" \
  "sources.list=deb http://old/debian bullseye main" \
  "a.sources=Types: deb
URIs: http://newer/debian
Suites: trixie
Components: main"

check "no files: nothing" ""

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "debian mirror: all cases passed"
