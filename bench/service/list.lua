-- wrk: download lists rotating over the bench accounts; every reply must
-- list all of the account's files.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
local accounts = tonumber(os.getenv("ACCOUNTS"))
local files = tonumber(os.getenv("FILES"))
local key = os.getenv("KEY")
local n = 0
setup = check.setup
done = check.done
request = function()
  n = n + 1
  local a = n % accounts
  local body = "action=download&url=bench" .. a .. "@example.com(benchpass" .. a .. ")&key=" .. key
  return wrk.format("POST", "/php/sync.php?", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
response = function(status, headers, body)
  local _, names = body:gsub(",", "")
  check.reply(status == 200 and body:sub(1, 9) == "DOWNLOAD:" and names == files, status, body)
end
