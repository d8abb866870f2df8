#!/usr/bin/env bash
# Finds the Debian mirror this machine's apt already uses, so that sources added by set-up (the
# backports one for qemu) go through the same local mirror or proxy.
#
# Sourced by scripts/setup.sh for orvel_debian_mirror; run directly for a quick check:
#   scripts/debian-mirror.sh [CODENAME [FILE...]]

# orvel_debian_mirror CODENAME FILE...
# Prints the first URI of an enabled "deb" source for the release CODENAME (the suite itself, with
# the component "main") found in FILE..., without a trailing slash; prints nothing when there is
# none. Files ending in .sources are read as deb822 stanzas ("Types:", "URIs:", "Suites:",
# "Components:", "Enabled:"), others as one-line entries ("deb [options] URI suite component...").
# Security and update suites, other releases and third-party archives (no "main" component for the
# codename) do not count: backports live beside the release itself.
orvel_debian_mirror() {
  local codename=$1 file uri
  shift
  for file in "$@"; do
    [ -r "$file" ] || continue
    case "$file" in
      *.sources) uri=$(_orvel_mirror_deb822 "$codename" "$file") ;;
      *) uri=$(_orvel_mirror_one_line "$codename" "$file") ;;
    esac
    uri=${uri%%$'\n'*}
    while [ "${uri%/}" != "$uri" ]; do uri=${uri%/}; done
    if [ -n "$uri" ]; then
      printf '%s\n' "$uri"
      return 0
    fi
  done
  return 0
}

_orvel_mirror_deb822() {
  awk -v codename="$1" '
    function has(list, word,   n, i, parts) {
      n = split(list, parts, /[ \t]+/)
      for (i = 1; i <= n; i++) if (parts[i] == word) return 1
      return 0
    }
    function finish() {
      if (has(types, "deb") && has(suites, codename) && has(components, "main") && tolower(enabled) != "no") {
        sub(/^[ \t]+/, "", uris)
        split(uris, first, /[ \t]+/)
        if (first[1] != "") print first[1]
      }
      types = uris = suites = components = enabled = ""; field = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { finish(); next }
    /^[ \t]/ {  # continuation of the previous field
      value = $0; sub(/^[ \t]+/, "", value)
      if (field == "types") types = types " " value
      else if (field == "uris") uris = uris " " value
      else if (field == "suites") suites = suites " " value
      else if (field == "components") components = components " " value
      next
    }
    {
      colon = index($0, ":"); if (!colon) next
      field = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1); sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "enabled") enabled = value
    }
    END { finish() }
  ' "$2"
}

_orvel_mirror_one_line() {
  awk -v codename="$1" '
    {
      line = $0; sub(/#.*/, "", line)
      gsub(/\[[^]]*\]/, " ", line)  # options such as [arch=amd64 signed-by=...]
      n = split(line, word, /[ \t]+/)
      i = 1; if (word[1] == "") i = 2
      if (word[i] != "deb" || word[i + 2] != codename) next
      for (j = i + 3; j <= n; j++) if (word[j] == "main") { print word[i + 1]; next }
    }
  ' "$2"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  codename=${1:-bookworm}
  [ $# -gt 0 ] && shift
  if [ $# -eq 0 ]; then
    set -- /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
  fi
  orvel_debian_mirror "$codename" "$@"
fi
