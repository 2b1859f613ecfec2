# Sourced by the comparison scripts: the application's user home with a secret service unlocked
# for the run, and the stand-in with an account signed in to it.
#
# Needs $build (the build with Runner, hz_backend and hz_bench_sign_in), $work (the run's
# folder), the array ours_pids (the PIDs the caller stops at exit) and the run's session bus
# (the peers' xenv.sh). The stand-in's port is BENCH_PORT, else HZ_BACKEND_PORT (as scripts/run
# takes it), else a free one.
#
# Leaves HOME, HZ_BACKEND_URL and HZ_BACKEND_ANON_KEY exported, and $work/fresh-home: the home
# as it is signed in, before any start of the application; `cold_home` makes a copy of it, the
# profile of a first start, as a peer starts in an empty home.
export HOME=$work/home
mkdir -p "$HOME"
printf 'bench-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
ours_pids+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done

port=${BENCH_PORT:-${HZ_BACKEND_PORT:-$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}}
mkdir -p "$work/backend"
HZ_BACKEND_ANON_KEY=$("$build/bin/hz_backend" --print-anon-key --data "$work/backend")
export HZ_BACKEND_ANON_KEY HZ_BACKEND_URL=http://127.0.0.1:$port
"$build/bin/hz_backend" --port "$port" --data "$work/backend" >"$work/backend.log" 2>&1 &
ours_pids+=($!)
for _ in $(seq 100); do (echo >/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
"$build/bin/hz_bench_sign_in" "bench-$$@example.com" "Bench-pass-2026" "基准用户" "$work/backend/outbox.log" >"$work/sign_in.log" 2>&1 ||
  { cat "$work/sign_in.log" >&2; echo "could not sign in" >&2; exit 1; }
cp -a "$HOME" "$work/fresh-home"

cold_home() {  # cold_home: prints a new copy of the signed-in home no start has used
  local h
  h=$(mktemp -d "$work/cold-home-XXXXXX")
  cp -a "$work/fresh-home/." "$h/"
  echo "$h"
}
