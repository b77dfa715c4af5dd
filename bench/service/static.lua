-- wrk: the same files served statically by nginx, checked the same way.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
local accounts = tonumber(os.getenv("ACCOUNTS"))
local files = tonumber(os.getenv("FILES"))
local n = 0
setup = check.setup
done = check.done
request = function()
  n = n + 1
  local a = n % accounts
  local f = math.floor(n / accounts) % files
  return wrk.format("GET", string.format("/bench%d/f%03d.course", a, f))
end
response = function(status, headers, body)
  check.reply(status == 200 and #body == 10240 and body:sub(1, 13) == '{"sync_time":', status, body)
end
