-- wrk: uploads of new small files only; every reply must acknowledge its
-- file, and the names acknowledged are written to $ACKS/acks-<thread>.txt so
-- the run can check afterwards that none is lost.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
local uploaders = tonumber(os.getenv("UPLOAD_ACCOUNTS"))
local key = os.getenv("KEY")
local acksDir = os.getenv("ACKS")
local n = 0
local acks
setup = check.setup
done = check.done

function init(args)
  acks = io.open(string.format("%s/acks-u%d.txt", acksDir, id), "w")
  acks:setvbuf("line")
end

request = function()
  n = n + 1
  local u = n % uploaders
  local name = string.format("a%d-u%d-%d.events", u, id, n)
  local text = string.format('{"sync_time":[%d],"name":"%s","pad":"%s"}', 202600000000 + n, name, string.rep("x", 900))
  return wrk.format("POST", "/php/sync.php?", {["Content-Type"] = "application/x-www-form-urlencoded"},
    string.format("action=upload&url=load%d@example.com(loadpass%d)/%s&text=%s&sync_id=1&override=true&key=%s",
      u, u, name, text, key))
end

response = function(status, headers, body)
  local ok = status == 200 and body:sub(1, 10) == "UPLOADED:a"
  if ok then acks:write(body:sub(10), "\n") end
  check.reply(ok, status, body)
end
