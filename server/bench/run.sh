#!/usr/bin/env bash
# The best-times server under load, loopback only, each run bounded in time and in count:
#  1. PostgreSQL (a throwaway one, as the tests start it) holding ENTRIES results for today,
#     four jade-scores copies on it behind nginx; wrk posts new players' replays, then reads the
#     top ten.
#  2. One copy on SQLite; wrk posts replays.
# usage: server/bench/run.sh [BUILD_DIR]
# env: SECONDS_EACH (default 10) and MAX_EACH (answers per wrk thread, default 200000) bound
#      each run; ENTRIES (default 1000000) preloaded results; CONNECTIONS (default 16) for wrk.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [[ -z "${JADE_SCORES_TEST_PG_SOCKET:-}" ]]; then
  export JADE_PG_OPTIONS="-c shared_buffers=1GB -c max_wal_size=8GB -c checkpoint_timeout=30min"
  exec "$root/server/tests/with_postgres.sh" "$0" "$build"
fi
seconds=${SECONDS_EACH:-10}
max=${MAX_EACH:-200000}
entries=${ENTRIES:-1000000}
conns=${CONNECTIONS:-16}
sock=$JADE_SCORES_TEST_PG_SOCKET
work=$(mktemp -d /tmp/jade-bench.XXXXXX)
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -f "$work/nginx.pid" ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

export JADE_BENCH_DATE=$(date -u +%F) JADE_BENCH_PAIRS=$work/pairs JADE_BENCH_MAX=$max
export JADE_SCORES_SALT=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
day=$(( $(date -u +%s) / 86400 ))
"$build/server/bench/jade_scores_pairs" "$build/assets" "$JADE_BENCH_DATE" >"$work/pairs"
echo "== today's deal: $(wc -l <"$work/pairs") pairs"
admin="postgresql:///postgres?host=$sock&user=jade"
url="postgresql:///bench?host=$sock&user=jade"
psql -qX "$admin" -c "CREATE DATABASE bench"

copies=0
start_copy() {  # DB FLAGS...; sets $port to where the copy listens
  local db=$1 log=$work/copy-$copies.log
  shift
  copies=$((copies + 1))
  "$build/server/jade-scores" --db "$db" --listen 127.0.0.1:0 --address-limit 0 "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [[ -n "$port" ]] && return
    sleep 0.1
  done
  cat "$log"; exit 1
}
free_port() {  # a port nothing answers on, for nginx
  local p
  for p in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  exit 1
}

upstreams=""
for i in 1 2 3 4; do
  start_copy "$url" --threads 48 --db-connections 16 --trusted-proxy 127.0.0.1
  upstreams+="    server 127.0.0.1:$port;"$'\n'
done

echo "== preloading $entries results for $JADE_BENCH_DATE"
psql -qX "$url" <<SQL
INSERT INTO entries (day, player, name, time_ms, reached_us, digest, answer_rank)
  SELECT $day, md5('preloaded' || i), 'Player ' || i, 21600 + (random() * 194400)::int, i, md5(i::text), 0
  FROM generate_series(1, $entries) AS i;
INSERT INTO day_counts (day, second, n) SELECT day, time_ms / 1000, count(*) FROM entries GROUP BY 1, 2;
VACUUM ANALYZE entries;
VACUUM ANALYZE day_counts;
SQL

front=$(free_port)
sed -e "s|@DIR@|$work|g" -e "s|@PORT@|$front|" "$here/nginx.conf" | awk -v up="$upstreams" '{ if ($0 == "@UPSTREAMS@") printf "%s", up; else print }' >"$work/nginx.conf"
mkdir -p "$work/body" && chmod 777 "$work" "$work/body"
nginx -c "$work/nginx.conf" -p "$work"
sleep 0.5

echo "== posts: 4 copies behind nginx, PostgreSQL, ${seconds}s or $max answers a thread"
wrk -t4 -c"$conns" -d"${seconds}s" --latency -s "$here/post.lua" "http://127.0.0.1:$front"
echo "== top-ten reads: the same"
wrk -t4 -c"$conns" -d"${seconds}s" --latency -s "$here/top.lua" "http://127.0.0.1:$front"
echo "results stored today: $(psql -qXtA "$url" -c "SELECT count(*) FROM entries WHERE day = $day") ($entries preloaded)"

echo "== posts: one copy on SQLite (synchronous=FULL), ${seconds}s or $max answers a thread"
start_copy "sqlite:$work/bench.db" --threads 48
wrk -t4 -c"$conns" -d"${seconds}s" --latency -s "$here/post.lua" "http://127.0.0.1:$port"
