-- wrk: sign-ins rotating over the bench accounts; every reply must be "LOGIN".
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
local accounts = tonumber(os.getenv("ACCOUNTS"))
local key = os.getenv("KEY")
local n = 0
setup = check.setup
done = check.done
request = function()
  n = n + 1
  local a = n % accounts
  local body = "action=login&url=bench" .. a .. "@example.com(benchpass" .. a .. ")&key=" .. key
  return wrk.format("POST", "/php/login.php?", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
response = function(status, headers, body)
  check.reply(status == 200 and body == "LOGIN", status, body)
end
