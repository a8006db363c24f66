-- wrk: the top ten of $JADE_BENCH_DATE; each thread stops after $JADE_BENCH_MAX answers, and
-- answers other than 200 are counted.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  cap = tonumber(os.getenv("JADE_BENCH_MAX") or "1000000")
  req = wrk.format("GET", "/v1/daily/" .. os.getenv("JADE_BENCH_DATE") .. "/top?n=10")
  answered, refused = 0, 0
end

function request()
  return req
end

function response(status, headers, body)
  answered = answered + 1
  if status ~= 200 then refused = refused + 1 end
  if answered >= cap then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local refusedAll = 0
  for _, t in ipairs(threads) do refusedAll = refusedAll + t:get("refused") end
  io.write(string.format("answers other than 200: %d\n", refusedAll))
end
