-- wrk: mixed traffic of a school's clients: sign-in, the download list, uploads
-- of new small files and GETs of 10 KB account files, in equal shares.
-- Every reply is checked by its text; the names of acknowledged uploads are
-- written to $ACKS/acks-<thread>.txt so the run can check that none is lost.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
local accounts = tonumber(os.getenv("ACCOUNTS"))
local files = tonumber(os.getenv("FILES"))
local uploaders = tonumber(os.getenv("UPLOAD_ACCOUNTS"))
local key = os.getenv("KEY")
local acksDir = os.getenv("ACKS")
setup = check.setup
done = check.done

local n = 0
local acks
-- A fresh header table each time: wrk.format stores Content-Length in it.
local function form()
  return {["Content-Type"] = "application/x-www-form-urlencoded"}
end

function init(args)
  acks = io.open(string.format("%s/acks-%d.txt", acksDir, id), "w")
  acks:setvbuf("line")
end

function request()
  n = n + 1
  local kind = n % 4
  local a = math.floor(n / 4) % accounts
  if kind == 0 then
    return wrk.format("POST", "/php/login.php?", form(),
      string.format("action=login&url=bench%d@example.com(benchpass%d)&key=%s", a, a, key))
  elseif kind == 1 then
    return wrk.format("POST", "/php/sync.php?", form(),
      string.format("action=download&url=bench%d@example.com(benchpass%d)&key=%s", a, a, key))
  elseif kind == 2 then
    local u = math.floor(n / 4) % uploaders
    local name = string.format("a%d-t%d-%d.events", u, id, n)
    local text = string.format('{"sync_time":[%d],"name":"%s","pad":"%s"}', 202600000000 + n, name, string.rep("x", 900))
    return wrk.format("POST", "/php/sync.php?", form(),
      string.format("action=upload&url=load%d@example.com(loadpass%d)/%s&text=%s&sync_id=1&override=true&key=%s",
        u, u, name, text, key))
  else
    local f = math.floor(n / 4) % files
    return wrk.format("GET", string.format("/php/hidden/accounts/bench%d@example.com(benchpass%d)/f%03d.course", a, a, f))
  end
end

function response(status, headers, body)
  local ok = status == 200 and (body == "LOGIN" or body:sub(1, 9) == "DOWNLOAD:" or body:sub(1, 13) == '{"sync_time":')
  if status == 200 and body:sub(1, 10) == "UPLOADED:a" then
    acks:write(body:sub(10), "\n")
    ok = true
  end
  check.reply(ok, status, body)
end
