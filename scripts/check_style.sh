#!/usr/bin/env bash
# The code's written rules, checked: the layout of every .cpp/.h (.clang-format) and the static
# analysis (.clang-tidy) of the changed ones. Any difference or finding fails the run.
#   scripts/check_style.sh [build folder] [file...]
# The build folder (default: build) must hold compile_commands.json, configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built (the window tests include their generated .moc).
# Files named on the command line are the ones analysed; otherwise the changed ones:
# - those that differ from NORVALIA_CHECK_BASE (a commit) when it is set;
# - else those of the last commit (HEAD against its first parent: for a merge, all it brings in),
#   plus what is modified or new in the working tree and not yet committed;
# - every file when HEAD has no parent at hand (a first commit or a shallow clone of depth 1).
# A changed header is analysed through the .cpp beside it, or else the first one including it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift || true

echo "== clang-format: todos los .cpp y .h"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

[[ -f $BUILD/compile_commands.json ]] || {
    echo "falta $BUILD/compile_commands.json: configure con -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
}

# clang cannot read GCC's precompiled header, which the build passes with -include: the
# analysis parses every file with its own includes instead (also quicker than all of QtWidgets).
TIDY_DB=$BUILD/tidy
mkdir -p "$TIDY_DB"
sed -E 's# -Winvalid-pch##g; s# -include [^ ]*cmake_pch\.hxx##g' "$BUILD/compile_commands.json" \
    >"$TIDY_DB/compile_commands.json"

cambiados() {
    local base=${NORVALIA_CHECK_BASE:-}
    if [[ -z $base ]] && git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then base=HEAD~1; fi
    if [[ -z $base ]]; then
        echo "(sin commit anterior a mano: se analizan todos los archivos)" >&2
        git ls-files -- '*.cpp' '*.h'
        return
    fi
    {
        git diff --name-only --diff-filter=d "$base" HEAD -- '*.cpp' '*.h'
        git diff --name-only --diff-filter=d HEAD -- '*.cpp' '*.h'
        git ls-files --others --exclude-standard -- '*.cpp' '*.h'
    } | sort -u
}

if [[ $# -gt 0 ]]; then archivos=("$@"); else mapfile -t archivos < <(cambiados); fi

# The translation units to analyse: each changed .cpp the build compiles, and one for each header.
unidades=()
en_la_base() { grep -qF "\"file\": \"$PWD/$1\"" "$TIDY_DB/compile_commands.json"; }
for f in "${archivos[@]}"; do
    f=${f#"$PWD/"}
    [[ -f $f ]] || continue
    case $f in
    *.cpp) if en_la_base "$f"; then unidades+=("$f"); else echo "(no se compila, se omite: $f)" >&2; fi ;;
    *.h)
        par=${f%.h}.cpp
        if [[ -f $par ]] && en_la_base "$par"; then
            unidades+=("$par")
        else
            # (the loop's early end cuts git grep off: its SIGPIPE is no failure here)
            usuario=$(git grep -l -E "#include \"([^\"]*/)?$(basename "$f")\"" -- '*.cpp' |
                while read -r c; do if en_la_base "$c"; then echo "$c"; break; fi; done || true)
            if [[ -n $usuario ]]; then unidades+=("$usuario"); else echo "(ningun .cpp incluye $f)" >&2; fi
        fi
        ;;
    esac
done
mapfile -t unidades < <(printf '%s\n' "${unidades[@]}" | sed '/^$/d' | sort -u)

echo "== clang-tidy: ${#unidades[@]} archivo(s)"
[[ ${#unidades[@]} -eq 0 ]] && exit 0
inicio=$SECONDS
# Findings are errors (WarningsAsErrors in .clang-tidy): any of them makes xargs fail.
estado=0
printf '%s\0' "${unidades[@]}" |
    xargs -0 -n1 -P"$(nproc)" clang-tidy -quiet -p "$TIDY_DB" 2> >(grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) ||
    estado=$?
echo "clang-tidy: $((SECONDS - inicio)) s"
exit "$estado"
