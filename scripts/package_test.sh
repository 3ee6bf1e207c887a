#!/usr/bin/env bash
# The Debian package, used for real: builds it, checks it with lintian, installs it with apt,
# validates its desktop entry and AppStream metadata, starts the installed program from its
# desktop entry as an ordinary user with an empty home (offscreen, with the unattended start
# check), and removes the package, which must leave that user's data alone.
#
#   scripts/package_test.sh [build folder]      default: build; needs root or sudo
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
APP_ID=ar.org.norvalia.retenciones
TEST_USER=norvalia-prueba
SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
APT=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)

say() { echo "package_test: $*" >&2; }
fail() { say "FALLO: $*"; exit 1; }
# Output is captured before it is searched: under pipefail, "cmd | grep -q" fails at random
# when grep stops reading at its first match while cmd is still writing (SIGPIPE).
has() { grep -q -- "$2" <<<"$1"; }

# One run at a time on a machine: the package is installed system-wide.
exec 9>/tmp/norvalia-package-test.lock
flock 9

cmake --build "$BUILD" -j"$(nproc)" --target norvalia norvalia_package_docs >/dev/null
rm -f "$BUILD"/norvalia_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
deb=$BUILD/norvalia_${version}_amd64.deb
[[ -f $deb ]] || fail "no se genero $deb"
say "paquete $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
has "$depends" 'firebird3.0-utils' || fail "Depends sin firebird3.0-utils"
has "$depends" 'libqt6widgets6' || fail "Depends sin las bibliotecas (shlibdeps)"

say "lintian"
lint_rc=0
lint=$(lintian --fail-on error --display-info --pedantic "$deb" 2>&1) || lint_rc=$?
[[ -z $lint ]] || echo "$lint" >&2
(( lint_rc == 0 )) || fail "lintian informa errores"
# The binaries carry Debian's hardening: stack protector, FORTIFY, RELRO and BIND_NOW.
sin_endurecer=$(grep -- 'hardening-' <<<"$lint") && fail "binarios sin endurecer: $sin_endurecer"

work=$(mktemp -d /tmp/norvalia-package-test-XXXXXX)
chmod 0755 "$work"  # the test user reaches its home inside it
cleanup() {
  if has "$(dpkg-query -W -f='${Status}' norvalia 2>/dev/null)" "install ok installed"; then
    $SUDO "${APT[@]}" remove norvalia >/dev/null || true
  fi
  $SUDO rm -rf "$work"
}
trap cleanup EXIT

# The same install rules without the package, into a staging folder.
say "cmake --install"
stage=$work/stage
DESTDIR=$stage cmake --install "$BUILD" --prefix /usr >/dev/null
for f in usr/bin/norvalia usr/share/norvalia/{boleta.rep,ayuda.html,local_schema.sql,local_seed.sql} \
         "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml" \
         usr/share/icons/hicolor/scalable/apps/norvalia.svg; do
  [[ -f $stage/$f ]] || fail "cmake --install no instalo $f"
done
linked=$(ldd "$stage/usr/bin/norvalia")
core=$(grep 'libnorvalia_core' <<<"$linked") || fail "cmake --install: no enlaza su biblioteca"
has "$core" '=> /' || fail "cmake --install: sin su biblioteca ($core)"
has "$core" "$stage" || fail "cmake --install: la biblioteca no es la instalada ($core)"

say "apt-get install"
$SUDO "${APT[@]}" install "$deb" >/dev/null
[[ -x /usr/bin/norvalia ]] || fail "/usr/bin/norvalia"
for f in /usr/share/norvalia/{boleta.rep,legajo.rep,ayuda.html,local_schema.sql,local_seed.sql,union_schema.sql} \
         /usr/share/icons/hicolor/scalable/apps/norvalia.svg \
         /usr/share/icons/hicolor/{48x48,256x256}/apps/norvalia.png; do
  [[ -f $f ]] || fail "falta $f"
done
has "$(file /usr/share/icons/hicolor/48x48/apps/norvalia.png)" '48 x 48' || fail "icono de 48"
has "$(file /usr/share/icons/hicolor/256x256/apps/norvalia.png)" '256 x 256' || fail "icono de 256"
desktop-file-validate "/usr/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$APP_ID.metainfo.xml" >&2 || fail "appstreamcli validate"

id -u "$TEST_USER" >/dev/null 2>&1 || $SUDO useradd --no-create-home --shell /usr/sbin/nologin "$TEST_USER"
home=$work/home
mkdir -p "$home/run"
chmod 0700 "$home/run"
$SUDO chown -R "$TEST_USER:" "$home"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$APP_ID.desktop")

# Starts the program as the desktop entry does, as that user, with nothing of root's around.
start_as_user() {
  $SUDO setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    $exec_line --comprobar-inicio >"$work/out" 2>"$work/err" </dev/null
}

say "primer inicio como $TEST_USER"
start_as_user || { cat "$work/err" >&2; fail "el programa termino con error"; }
cat "$work/out" "$work/err" >&2
grep -q "^Ventana principal abierta: Menu General" "$work/out" || { cat "$work/out" "$work/err" >&2; fail "sin ventana principal"; }
grep -q "Mensaje: Primer inicio: se creo la base de datos local" "$work/err" || { cat "$work/err" >&2; fail "sin aviso de primer inicio"; }
data=$home/.local/share/norvalia
ini=$home/.config/norvalia/norvalia.ini
for f in "$data/norvalia.fdb" "$data/union_demo.fdb" "$ini"; do
  [[ -f $f ]] || fail "falta $f"
  [[ $(stat -c %U "$f") == "$TEST_USER" ]] || fail "$f no es de $TEST_USER"
done
[[ $(stat -c %a "$ini") == 600 ]] || fail "permisos de $ini: $(stat -c %a "$ini")"
[[ -d $home/Documents/NORVALIA ]] || fail "falta la carpeta de exportacion"
grep -q "^Nota: Sin conexion" "$work/out" && fail "la verificacion de version no encontro la base de demostracion"

say "segundo inicio"
start_as_user || { cat "$work/err" >&2; fail "el segundo inicio termino con error"; }
grep -q "^Ventana principal abierta" "$work/out" || fail "segundo inicio sin ventana principal"
grep -q "Primer inicio" "$work/err" && fail "el segundo inicio volvio a crear la base"

say "apt-get remove"
$SUDO "${APT[@]}" remove norvalia >/dev/null
[[ ! -e /usr/bin/norvalia ]] || fail "/usr/bin/norvalia quedo instalado"
for f in "$data/norvalia.fdb" "$data/union_demo.fdb" "$ini"; do
  [[ -f $f ]] || fail "al desinstalar se borro $f"
done
say "correcto"
