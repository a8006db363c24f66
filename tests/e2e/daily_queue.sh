#!/bin/bash
# End to end: daily results finished with the best-times server down wait in the data folder's
# queue and are delivered once it comes up, by the real game binary (SDL's dummy video driver)
# and the real jade-scores on 127.0.0.1 with a fresh SQLite file. The game starts with the server
# down and must keep the posts; the server is then started on that address and the game's next
# try must deliver every one, in order, while it keeps running.
#
#   daily_queue.sh <jade binary> <assets folder> <output folder> <jade-scores binary> <queue filler>
set -u

jade=$1
assets=$2
out=$3
scores=$4
fill=$5
step_timeout=40

. "$(dirname "$0")/xvfb.sh"

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$scores" ] || fail "no server binary at $scores"
mkdir -p "$out" || fail "cannot create $out"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-daily.XXXXXX") || fail "mktemp"
. "$(dirname "$0")/scores_server.sh"
trap 'stop_server; cleanup_e2e' EXIT

# The server on a free port, long enough to learn the port and the rule it checks; then down.
start_server 127.0.0.1:0
version=$(get "/v1/daily/$(date -u +%F)" | sed -n 's/.*"version": *\([0-9]*\).*/\1/p')
[ -n "$version" ] || fail "the server did not describe today's deal"
stop_server
echo "server rule version $version; down on port $port"

data="$work/data"
queue="$data/daily-queue"
day=$("$fill" "$queue" "$version" "$assets" 3) || fail "could not fill the queue"
[ "$(ls "$queue" | wc -l)" -eq 3 ] || fail "the queue holds $(ls "$queue" | wc -l) posts, not 3"
ids=$(grep -oh '"player":"[0-9a-f]*"' "$queue"/* | cut -d'"' -f4)

log="$out/daily_queue_game.log"
SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  "$jade" --assets "$assets" --data "$data" --log-stderr --scores-server "http://127.0.0.1:$port" \
  > /dev/null 2> "$log" &
jade_pid=$!
wait_context="server down: "
wait_line "^Daily result for $day not delivered \(.*\); trying again in 5 s$"
[ "$(ls "$queue" | wc -l)" -eq 3 ] || fail "a post left the queue while the server was down"

start_server "127.0.0.1:$port"
echo "server up again on port $port"
wait_context="server up: "
for rank in 1 2 3; do
  wait_line "^Daily result for $day delivered: rank $rank, "
done
[ -z "$(ls "$queue")" ] || fail "posts left in the queue: $(ls "$queue")"
for id in $ids; do
  grep -q "$id" "$log" && fail "a player id was logged"
done

top=$(get "/v1/daily/$day/top?n=10")
echo "top list: $top"
names=$(printf '%s' "$top" | grep -o '"name": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/' | tr '\n' ',')
[ "$names" = "Queued 1,Queued 2,Queued 3," ] || fail "the top list is not the queued posts in order: $top"
echo "PASS: 3 posts made offline delivered when the server came up ($day)"
