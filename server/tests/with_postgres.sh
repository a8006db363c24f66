#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL 15: initdb into a fresh folder, its Unix socket in
# that folder and no TCP at all, the folder's path in $JADE_SCORES_TEST_PG_SOCKET (superuser
# "jade", trust over the socket only). As root the server runs as Debian's postgres user, as
# PostgreSQL refuses root. Stopped and removed at the end whatever happens; a watcher in its own
# session does it too if this script is killed outright. $JADE_PG_OPTIONS adds server settings
# ("-c name=value ...").
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
dir=$(mktemp -d /tmp/jade-pg.XXXXXX)
as=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres: "$dir"
  as=(runuser -u postgres --)
fi
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
setsid bash -c 'while kill -0 '$$' 2>/dev/null; do sleep 1; done
  '"${as[*]:-}"' '"$bin"'/pg_ctl -D '"$dir"'/data -m immediate -w stop >/dev/null 2>&1; rm -rf '"$dir" \
  </dev/null >/dev/null 2>&1 &
"${as[@]}" "$bin/initdb" -D "$dir/data" -U jade --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log"; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 60 \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=200 ${JADE_PG_OPTIONS:-}" start >/dev/null ||
  { cat "$dir/postgres.log"; exit 1; }
export JADE_SCORES_TEST_PG_SOCKET="$dir"
status=0
"$@" || status=$?
if ((status != 0)); then tail -n 30 "$dir/postgres.log" >&2; fi
exit "$status"
