-- wrk: each request posts a new player's replay of today's deal, the clearing order from
-- $JADE_BENCH_PAIRS at a random pace (300 to 3000 ms a pair), so ranks spread over the day.
-- Each thread stops after $JADE_BENCH_MAX answers; answers other than 201 are counted.
local threads = {}

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

function init(args)
  pairs_list = {}
  for line in io.lines(os.getenv("JADE_BENCH_PAIRS")) do
    local a, b = line:match("(%d+) (%d+)")
    pairs_list[#pairs_list + 1] = { a, b }
  end
  date = os.getenv("JADE_BENCH_DATE")
  cap = tonumber(os.getenv("JADE_BENCH_MAX") or "1000000")
  path = "/v1/daily/" .. date .. "/results"
  salt = math.random(0, 0x7fffffff)
  math.randomseed(id * 7919 + os.time())
  sent, answered, refused = 0, 0, 0
end

function request()
  sent = sent + 1
  local player = string.format("%08x%08x%08x%08x", id, sent, salt, os.time() % 0x7fffffff)
  local ms = math.random(300, 3000)
  local steps = {}
  for i, p in ipairs(pairs_list) do
    steps[i] = string.format('{"op":"pair","t":%d,"a":%s,"b":%s}', i * ms, p[1], p[2])
  end
  local body = '{"date":"' .. date .. '","player":"' .. player .. '","name":"Bench ' .. id ..
      '","steps":[' .. table.concat(steps, ",") .. ']}'
  return wrk.format("POST", path, { ["Content-Type"] = "application/json" }, body)
end

function response(status, headers, body)
  answered = answered + 1
  if status ~= 201 then refused = refused + 1 end
  if answered >= cap then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local refusedAll = 0
  for _, t in ipairs(threads) do refusedAll = refusedAll + t:get("refused") end
  io.write(string.format("answers other than 201: %d\n", refusedAll))
end
