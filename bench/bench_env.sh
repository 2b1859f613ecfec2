# Sourced by the comparison scripts under Xvfb: the check for the tools a run needs, its work
# folder, and a screen and session bus of its own.

need_tools() {  # need_tools TOOL...: a path must exist, a name must be a command
  local tool
  for tool in "$@"; do
    if [[ $tool == */* ]]; then [[ -e $tool ]] || { echo "missing: $tool" >&2; exit 2; }
    else command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 2; }; fi
  done
}

# load_line WHAT: the load (`uptime`) and the cores a program started next may use (`nproc`,
# the affinity mask it inherits from this shell), on one line.
load_line() {
  echo "$1: load $(uptime | sed 's/^ *//'); nproc $(nproc); taskset $(taskset -p $$ 2>/dev/null | awk '{print $NF}')" \
    "(cores $(taskset -cp $$ 2>/dev/null | awk '{print $NF}'))"
}

# work_folder NAME: $work (also OUT) and ours_pids, the processes finish stops at exit; the
# folder goes too unless KEEP=1.
work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  export OUT=$work
  ours_pids=()
}
finish() {
  local p
  for p in "${ours_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [[ ${KEEP:-0} == 1 ]]; then echo "work folder kept: $work" >&2; else rm -rf "$work"; fi
}

# A screen and a session bus of the run's own (the peers' xenv.sh in $peers, stopped by their
# PIDs at exit). The screen is PEERS_DISPLAY, else DISPLAY (so that runs beside each other
# keep apart: each gives its own), else the first free one from :97; a screen that does not
# answer yet is started there.
own_screen() {
  PEERS_DISPLAY=${PEERS_DISPLAY:-${DISPLAY:-}}
  if [[ -z $PEERS_DISPLAY ]]; then
    local d
    for d in $(seq 97 150); do [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] || break; done
    PEERS_DISPLAY=:$d
  fi
  export PEERS_DISPLAY
  unset DBUS_SESSION_BUS_ADDRESS
  # shellcheck source=/dev/null
  source "$peers/xenv.sh"
  trap 'finish; _peers_cleanup' EXIT
}
