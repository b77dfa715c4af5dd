-- Shared by the wrk scripts: counts replies that are not what the request
-- must get, keeps the first one, and reports both at the end of the run;
-- and the rotation over the bench accounts most scripts make.
local check = {}

-- The bench accounts and files the run made, and the app's key.
check.accounts = tonumber(os.getenv("ACCOUNTS") or "")
check.files = tonumber(os.getenv("FILES") or "")
check.key = os.getenv("KEY")
local threads = {}
local counter = 0

function check.setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  table.insert(threads, thread)
end

function check.reply(ok, status, body)
  if not ok then
    errors = (errors or 0) + 1
    if not firstError then firstError = status .. " " .. body:sub(1, 80) end
  end
end

function check.done()
  local total = 0
  for _, thread in ipairs(threads) do
    total = total + (thread:get("errors") or 0)
    local first = thread:get("firstError")
    if first then io.write("first wrong reply: ", first, "\n") end
  end
  io.write(string.format("wrong replies: %d\n", total))
end

-- Makes the script one that rotates over the bench accounts: wrk's setup and
-- done are the checks', and each request is `make(n, a)` for the request's
-- number n (from 1) and the account a it falls on.
function check.rotate(make)
  setup = check.setup
  done = check.done
  local n = 0
  request = function()
    n = n + 1
    return make(n, n % check.accounts)
  end
end

-- The file of the n-th request for account a, the accounts taken in turn.
function check.fileOf(n)
  return math.floor(n / check.accounts) % check.files
end

-- A form the app posts to `path` as bench account a, with the app's key.
function check.accountForm(path, action, a)
  local body = "action=" .. action .. "&url=bench" .. a .. "@example.com(benchpass" .. a .. ")&key=" .. check.key
  return wrk.format("POST", path, {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end

-- Whether a reply is a whole 10 KB bench file.
function check.wholeFile(status, body)
  return status == 200 and #body == 10240 and body:sub(1, 13) == '{"sync_time":'
end

return check
