# Services for the end-to-end tests, sourced by scripts/e2e.
#
# e2e_start_services starts, each private to this run:
#   - Xvfb on a free display (DISPLAY),
#   - a PulseAudio daemon with a null sink "tunova_e2e" as the default sink,
#     reachable only through its own socket (PULSE_SERVER),
#   - a session D-Bus on its own socket (DBUS_SESSION_BUS_ADDRESS),
#   - the StatusNotifierWatcher stub, so the program's tray exports its menu.
# Every process started is remembered and ended by e2e_stop_services, which the
# caller installs as an EXIT trap. Works as root and without a terminal (CI).

E2E_PIDS=()
E2E_SINK=tunova_e2e

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }

# Waits up to $1 tenths of a second for the command in the remaining arguments.
e2e_wait_for() {
  local tries=$1; shift
  while ((tries-- > 0)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

e2e_start_services() {
  local repo=$1
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tunova-e2e.XXXXXX")
  export E2E_TMP
  mkdir -p "$E2E_TMP/run" "$E2E_TMP/home" "$E2E_TMP/logs"
  chmod 700 "$E2E_TMP/run"
  # Nothing below may reach the user's own session, if there is one.
  export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
  unset WAYLAND_DISPLAY SESSION_MANAGER

  # X server: -displayfd picks a free display number and reports it.
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
    3>"$fifo" >"$E2E_TMP/logs/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local display
  if ! read -r -t 20 display <"$fifo"; then
    e2e_log "Xvfb did not start:"; cat "$E2E_TMP/logs/xvfb.log" >&2; return 1
  fi
  export DISPLAY=":$display"

  # PulseAudio: a per-user daemon even as root (-n: no default script, so only
  # the modules given here), never exiting on idle, listening on its own socket.
  local pulse_sock="$E2E_TMP/run/pulse.sock"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --disable-shm=yes --log-target=stderr \
    --load="module-null-sink sink_name=$E2E_SINK rate=48000 channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_sock" \
    >"$E2E_TMP/logs/pulseaudio.log" 2>&1 &
  E2E_PIDS+=($!)
  export PULSE_SERVER="unix:$pulse_sock"
  if ! e2e_wait_for 100 pactl info; then
    e2e_log "PulseAudio did not start:"; cat "$E2E_TMP/logs/pulseaudio.log" >&2; return 1
  fi
  pactl set-default-sink "$E2E_SINK"
  export E2E_SINK

  # Session bus on a socket path (not an abstract socket, which the Node
  # D-Bus client cannot open).
  local bus_sock="$E2E_TMP/run/bus"
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus_sock" \
    >"$E2E_TMP/logs/dbus.log" 2>&1 &
  E2E_PIDS+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_sock"
  if ! e2e_wait_for 100 test -S "$bus_sock"; then
    e2e_log "dbus-daemon did not start:"; cat "$E2E_TMP/logs/dbus.log" >&2; return 1
  fi

  # The tray watcher; it prints "ready" once it owns its name.
  NODE_PATH="$repo/ui/node_modules" node "$repo/scripts/e2e-lib/sni-watcher.cjs" \
    >"$E2E_TMP/logs/watcher.out" 2>"$E2E_TMP/logs/watcher.log" &
  E2E_PIDS+=($!)
  if ! e2e_wait_for 100 grep -q ready "$E2E_TMP/logs/watcher.out"; then
    e2e_log "StatusNotifierWatcher stub did not start:"; cat "$E2E_TMP/logs/watcher.log" >&2; return 1
  fi
  e2e_log "services up: DISPLAY=$DISPLAY PULSE_SERVER=$PULSE_SERVER bus=$DBUS_SESSION_BUS_ADDRESS"
}

# Ends every process this run started: first any program instance the tests
# left running (the harness starts each in its own process group and notes the
# group in $E2E_TMP/app-groups), then the services, newest first. Finally
# removes the temporary folder.
e2e_stop_services() {
  local i pid group
  if [ -n "${E2E_TMP:-}" ] && [ -f "$E2E_TMP/app-groups" ]; then
    while read -r group; do
      [ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null || true
    done <"$E2E_TMP/app-groups"
  fi
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  E2E_PIDS=()
  if [ -n "${E2E_TMP:-}" ] && [ -d "$E2E_TMP" ]; then
    if [ -n "${E2E_KEEP:-}" ]; then
      e2e_log "kept $E2E_TMP"
    else
      rm -rf "$E2E_TMP"
    fi
  fi
}
