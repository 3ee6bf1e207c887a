#!/usr/bin/env bash
# The sending's server tests (tests/server/envio*_test.cpp) under ThreadSanitizer, against a
# union server of their own, and what TSan reported, counted by kind and by where it happened.
#   scripts/tsan.sh
# Not part of scripts/test.sh: on a busy 2-core machine the instrumented build takes long.
# - build-tsan: -fsanitize=thread on everything of ours (program library, test support, the
#   tests). Qt and Firebird are not instrumented: TSan sees their locks and system calls through
#   its interceptors, not their memory.
# - tests/tsan.supp says why the embedded engine's locks are not watched (and why it is
#   preloaded); the network client's reports are kept and sorted below.
# - Every process writes its reports to a file of its own (log_path), the offices' processes
#   that the tests start included. A report does not fail its test (exitcode=0); the summary
#   reads them all and the run fails when a test fails, when a report touches our code or
#   Qt, or when TSan itself gave up.
# NORVALIA_TSAN_JOBS (default 1) sets the build's jobs; NORVALIA_SERVER_DIR (default
# /tmp/norvalia-tsan-server) and NORVALIA_SERVER_PORT (default 3740) place the server.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$ROOT/build-tsan
LOGS=$BUILD/tsan-logs
ENGINE=/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so
export NORVALIA_SERVER_DIR=${NORVALIA_SERVER_DIR:-/tmp/norvalia-tsan-server}
export NORVALIA_SERVER_PORT=${NORVALIA_SERVER_PORT:-3740}

TESTS=()
REGEX='^(testdb\.templates'
for f in tests/server/envio*_test.cpp; do
    TESTS+=("$(basename "$f" .cpp)")
    REGEX+="|server\\.${TESTS[-1]}"
done
REGEX+=')$'

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALIA_SANITIZE=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
nice -n 19 cmake --build "$BUILD" -j"${NORVALIA_TSAN_JOBS:-1}" --target build_test_templates "${TESTS[@]}"

parar() { scripts/union_server.sh stop >/dev/null 2>&1 || true; }
trap parar EXIT
eval "$(scripts/union_server.sh start)"

rm -rf "$LOGS"
mkdir -p "$LOGS"
# second_deadlock_stack: both stacks of a lock-order inversion; history_size=4: the earlier
# access of a race is still known after the long runs of the offices' processes.
# die_after_fork=0: QProcess starts a program with a vfork-like clone (CLONE_VM|CLONE_VFORK);
# TSan takes it for a fork, marks the shared memory as a forked child's, and the test process
# itself then dies at its next new thread ("starting new threads after multi-threaded fork").
export TSAN_OPTIONS="second_deadlock_stack=1 history_size=4 exitcode=0 die_after_fork=0 suppressions=$ROOT/tests/tsan.supp log_path=$LOGS/tsan"
estado=0
(cd "$BUILD" && LD_PRELOAD=$ENGINE QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 1800 -R "$REGEX") ||
    estado=$?

echo "== ThreadSanitizer (informes en $LOGS)"
python3 - "$LOGS" <<'EOF' || estado=1
# Sorts every report by kind and by where it happened: the first frame of each stack outside
# TSan's own interceptors, the place that takes the lock or makes the access (the frames
# below it are the callers). Firebird's: every such place inside Firebird's libraries; ours:
# any of them in the program's library or a test; other: the rest (Qt, the C library...).
import collections, glob, re, sys

FIREBIRD = re.compile(r"^(libfbclient|libEngine12|libtommath|libicu\w*|libfbintl|libib_util)\b")
OURS = re.compile(r"^(libnorvalia_core\.so|\w+_test|build_test_templates)$")
FRAME = re.compile(r"^\s+#\d+ .*\(([^()]+)\+0x[0-9a-f]+\)\s*$", re.M)
# Stacks that say where a thread, a mutex or a file descriptor began, not where it was used.
ORIGIN = re.compile(r"\s*(Thread T\d+ .*created|Mutex M\d+ .*created at|Location is)")

counts = collections.Counter()
failures = []
for path in sorted(glob.glob(sys.argv[1] + "/tsan.*")):
    text = open(path, errors="replace").read()
    failures += [f"{path}: {l.strip()}" for l in text.splitlines()
                 if re.search(r"CHECK failed|FATAL: ThreadSanitizer|is unloaded|Dying", l)]
    for kind, body in re.findall(r"WARNING: ThreadSanitizer: (.*?) \(pid=\d+\)\n(.*?)\nSUMMARY: ", text, re.S):
        places = []
        for block in body.split("\n\n"):
            if ORIGIN.match(block):
                continue
            modules = [m for m in FRAME.findall(block) if not m.startswith("libtsan")]
            if modules:
                places.append(modules[0])
        if any(OURS.match(p) for p in places):
            where = "codigo propio"
        elif places and all(FIREBIRD.match(p) for p in places):
            where = "Firebird: " + ", ".join(sorted({FIREBIRD.match(p).group(1) for p in places}))
        else:
            where = "otro: " + ", ".join(sorted({p.split(".so")[0] for p in places})) if places else "otro: sin pila"
        counts[(re.sub(r" \(.*", "", kind), where)] += 1

for (kind, where), n in sorted(counts.items()):
    print(f"{n:6d}  {kind}  [{where}]")
if not counts:
    print("     0  informes")
for f in failures:
    print("TSan no pudo seguir: " + f)
sys.exit(1 if failures or any(not w.startswith("Firebird") for _, w in counts) else 0)
EOF
exit $estado
