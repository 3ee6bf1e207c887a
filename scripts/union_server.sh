#!/usr/bin/env bash
# A real Firebird server on 127.0.0.1 for the sending's tests, in a folder of its own.
#
#   eval "$(scripts/union_server.sh start)"   installs the server package if missing, creates
#                                              a fresh union database and a test user, starts the
#                                              server and prints the export lines of the tests'
#                                              NORVALIA_TEST_SERVER* variables
#   scripts/union_server.sh status             prints the same lines when it runs (exit 1 if not)
#   scripts/union_server.sh stop               stops it by its process id
#
# Only the export lines go to standard output; everything else goes to standard error.
# NORVALIA_SERVER_DIR (default /tmp/norvalia-union-server) and NORVALIA_SERVER_PORT
# (default 3050) move it.
#
# NORVALIA_SERVER_VARIANT makes a server that a careful client must refuse, for the tests of
# the union connection's safeguards; its export lines carry the variant's name
# (NORVALIA_TEST_SERVER_SIN_CIFRADO, ..._USER, ...):
#   sin_cifrado   WireCrypt = Disabled: the data would travel in clear
#   solo_legacy   AuthServer = Legacy_Auth only (and a user of the legacy login): the server
#                 gets a hash of the password, and the data travel in clear
#   oficina       an ordinary server standing for an accounting office's own, where company
#                 databases live (NORVALIA_TEST_SERVER_OFICINA...)
set -euo pipefail

DIR=${NORVALIA_SERVER_DIR:-/tmp/norvalia-union-server}
PORT=${NORVALIA_SERVER_PORT:-3050}
ROOT=$DIR/root
LOCK=$DIR/lock
DATA=$DIR/data
PIDFILE=$DIR/fbguard.pid
ENVFILE=$DIR/test.env
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
TEST_USER=NORVALIA_TEST
VARIANT=${NORVALIA_SERVER_VARIANT:-}
case "$VARIANT" in
  "") PREFIX=NORVALIA_TEST_SERVER; USER_PLUGIN=Srp; EXTRA_CONF="" ;;
  oficina) PREFIX=NORVALIA_TEST_SERVER_OFICINA; USER_PLUGIN=Srp; EXTRA_CONF="" ;;
  sin_cifrado) PREFIX=NORVALIA_TEST_SERVER_SIN_CIFRADO; USER_PLUGIN=Srp; EXTRA_CONF="WireCrypt = Disabled" ;;
  # The legacy login gives no key to encrypt with: a server that offers it takes clear text.
  solo_legacy)
    PREFIX=NORVALIA_TEST_SERVER_SOLO_LEGACY; USER_PLUGIN=Legacy_UserManager
    EXTRA_CONF=$'AuthServer = Legacy_Auth\nUserManager = Legacy_UserManager\nWireCrypt = Enabled' ;;
  *) echo "union_server: NORVALIA_SERVER_VARIANT desconocida: $VARIANT" >&2; exit 2 ;;
esac

say() { echo "union_server: $*" >&2; }
SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"

as_firebird() {
  $SUDO setpriv --reuid=firebird --regid=firebird --init-groups \
    env FIREBIRD="$ROOT" FIREBIRD_LOCK="$LOCK" "$@"
}

# No "| head" at the end: under pipefail its early exit could fail the pipeline (SIGPIPE).
random_password() { local p; p=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'); echo "${p:0:16}"; }

# The pid file holds the server's pid; fbguard is its parent.
server_pid() { [[ -s $PIDFILE ]] && cat "$PIDFILE" 2>/dev/null || true; }
running() {
  local pid; pid=$(server_pid)
  [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null
}

install_server() {
  if [[ $(dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null) == *"install ok installed"* ]]; then
    return
  fi
  say "instalando firebird3.0-server"
  # The package asks for a SYSDBA password; answer it beforehand with one nobody needs:
  # the tests' user is created directly in this server's own security database.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $(random_password)" \
    | $SUDO debconf-set-selections
  $SUDO apt-get update -qq >&2
  # The package's own service start is refused on these machines (no systemd): harmless.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq firebird3.0-server >&2
}

prepare_folder() {
  $SUDO rm -rf "$DIR"
  mkdir -p "$ROOT/intl" "$LOCK" "$DATA"
  cp "$FB_LIB/intl/libfbintl.so" "$ROOT/intl/"
  cp -L /etc/firebird/3.0/fbintl.conf "$ROOT/intl/"
  cp -L /etc/firebird/3.0/plugins.conf "$ROOT/"
  cp /var/lib/firebird/3.0/system/security3.fdb "$ROOT/security3.fdb"
  cat >"$ROOT/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $PORT
ServerMode = Super
SecurityDatabase = $ROOT/security3.fdb
UdfAccess = None
$EXTRA_CONF
EOF
  echo "security.db = $ROOT/security3.fdb" >"$ROOT/databases.conf"
  $SUDO chown -R firebird:firebird "$DIR"
  $SUDO chmod 2770 "$DIR" "$ROOT" "$LOCK" "$DATA"
}

# Before the server runs, the files are opened in process (embedded), where the user name
# alone decides rights: the test user becomes the owner of the union database. The tests
# also make throwaway databases of their own beside it, hence CREATE DATABASE.
create_database_and_user() {
  local pw=$1
  as_firebird isql-fb -q -user SYSDBA "$ROOT/security3.fdb" >&2 <<EOF
create or alter user $TEST_USER password '$pw' using plugin $USER_PLUGIN;
commit;
grant create database to user $TEST_USER;
commit;
EOF
  as_firebird isql-fb -q -user "$TEST_USER" >&2 <<EOF
create database '$DATA/union.fdb' page_size 8192 default character set UTF8;
EOF
  as_firebird isql-fb -q -user "$TEST_USER" -i "$SRC/db/union_schema.sql" "$DATA/union.fdb" >&2
}

print_env() { cat "$ENVFILE"; }

start() {
  if running; then
    say "ya esta en marcha (pid $(server_pid))"
    print_env
    return
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
    say "el puerto $PORT ya esta ocupado por otro proceso; use NORVALIA_SERVER_PORT"
    exit 1
  fi
  install_server
  prepare_folder
  local pw; pw=$(random_password)
  create_database_and_user "$pw"
  (umask 077; cat >"$ENVFILE" <<EOF
export $PREFIX='localhost/$PORT:$DATA/union.fdb'
export ${PREFIX}_USER='$TEST_USER'
export ${PREFIX}_PASSWORD='$pw'
export ${PREFIX}_DATA='$DATA'
EOF
  )
  as_firebird /usr/sbin/fbguard -daemon -forever -pidfile "$PIDFILE"
  # Ready when the test user can connect over TCP (bounded wait: 20 s).
  local i
  for ((i = 0; i < 200; i++)); do
    if ISC_USER=$TEST_USER ISC_PASSWORD=$pw isql-fb -q "localhost/$PORT:$DATA/union.fdb" \
         <<<"quit;" >/dev/null 2>&1; then
      say "en marcha en 127.0.0.1:$PORT (pid $(server_pid))"
      print_env
      return
    fi
    sleep 0.1
  done
  say "el servidor no respondio en 127.0.0.1:$PORT"
  stop
  exit 1
}

stop() {
  if ! running; then
    say "no esta en marcha"
    return
  fi
  local pid guard
  pid=$(server_pid)
  guard=$(ps -o ppid= -p "$pid" | tr -d ' ')
  # Stopping the guard first keeps it from restarting the server.
  if [[ -n $guard && $guard != 1 ]]; then $SUDO kill -TERM "$guard" 2>/dev/null || true; fi
  $SUDO kill -TERM "$pid" 2>/dev/null || true
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || { say "detenido"; return; }
    sleep 0.1
  done
  say "el servidor (pid $pid) no termino; se lo fuerza"
  $SUDO kill -KILL "$pid" 2>/dev/null || true
}

status() {
  if running; then
    say "en marcha (pid $(server_pid))"
    print_env
  else
    say "detenido"
    exit 1
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "uso: $0 start|stop|status" >&2; exit 2 ;;
esac
