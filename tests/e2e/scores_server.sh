# Sourced by the end-to-end scripts that need the real best-times server (after xvfb.sh, for
# fail and $work).
#
#   start_server HOST:PORT [ARG...]
#                        starts $scores on HOST:PORT (port 0: a free one) with a fresh SQLite file
#                        and salt in $work, its output in $slog ($work/scores.log unless set), the
#                        extra ARGs after; sets server_pid, and port from its "listening on" line.
#   stop_server          stops it again; safe to call when it is not running.
#   get PATH             GETs PATH from it with bash alone; the body on stdout.

server_pid=""
port=""

start_server() {
  local address=$1
  shift
  slog=${slog:-$work/scores.log}
  : > "$slog"
  (cd "$work" && exec "$scores" --db "sqlite:$work/scores.db" --salt-file "$work/salt" --listen "$address" "$@") \
    > "$slog" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    port=$(sed -n 's/^jade-scores: listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$slog")
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2> /dev/null || fail "jade-scores did not start: $(cat "$slog")"
    sleep 0.05
  done
  fail "jade-scores gave no address: $(cat "$slog")"
}

stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2> /dev/null
    wait "$server_pid" 2> /dev/null
    server_pid=""
  fi
}

get() {
  local reply
  exec 3<> "/dev/tcp/127.0.0.1/$port" || fail "cannot reach the server on $port"
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  reply=$(cat <&3)
  exec 3<&-
  printf '%s' "${reply#*$'\r\n\r\n'}"
}
