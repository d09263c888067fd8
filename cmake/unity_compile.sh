#!/usr/bin/env bash
# Compiler launcher of the tests' unity sources: runs the compile as given,
# and when a unity source fails to compile (two of its files define the
# same name at namespace scope, which is fine in files compiled apart),
# compiles the files it includes one by one with the same command and joins
# their objects into the object the build expects (a relocatable link, so
# the binary is the same as one built file by file). A file that fails on
# its own still fails the build with its own errors. Other compiles run
# unchanged.
#   unity_compile.sh COMPILER ARGS...
set -uo pipefail

src="" out="" dep=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -c) src=${args[i + 1]:-} ;;
    -o) out=${args[i + 1]:-} ;;
    -MF) dep=${args[i + 1]:-} ;;
  esac
done
if [[ $src != */Unity/unity_*.cxx || -z $out ]]; then
  exec "$@"
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$@" 2>"$errors" && { cat "$errors" >&2; exit 0; }

mapfile -t files < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$src")
if [[ ${#files[@]} -lt 2 ]]; then
  cat "$errors" >&2
  exit 1
fi
echo "note: ${src##*/} of ${out%/Unity/*} does not compile as one source; compiling its ${#files[@]} files one by one" >&2
parts=()
for ((n = 0; n < ${#files[@]}; n++)); do
  part="$out.part$n.o"
  one=()
  for ((i = 0; i < ${#args[@]}; i++)); do
    a=${args[i]}
    if ((i > 0)) && [[ ${args[i - 1]} == -c ]]; then a=${files[n]}; fi
    if ((i > 0)) && [[ ${args[i - 1]} == -o ]]; then a=$part; fi
    if ((i > 0)) && [[ ${args[i - 1]} == -MF ]]; then a=$part.d; fi
    one+=("$a")
  done
  "${one[@]}" || exit 1
  parts+=("$part")
done
ld -r -o "$out" "${parts[@]}" || exit 1
# One rule naming every file the parts read: the build tool reads only the
# first rule of a dependency file, so a rule per part would leave out the
# files of all but the first, and editing them would rebuild nothing.
if [[ -n $dep ]]; then
  deps=()
  for p in "${parts[@]}"; do [[ -f $p.d ]] && deps+=("$p.d"); done
  if ((${#deps[@]} > 0)); then
    awk 'FNR == 1 { if (NR == 1) { t = $0; sub(/:.*/, "", t); printf "%s:", t } sub(/^[^:]*:/, "") }
         { sub(/\\$/, ""); if ($0 ~ /[^ \t]/) printf " \\\n %s", $0 }
         END { print "" }' "${deps[@]}" >"$dep" || exit 1
  fi
fi
for p in "${parts[@]}"; do rm -f "$p" "$p.d"; done
exit 0
