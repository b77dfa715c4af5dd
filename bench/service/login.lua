-- wrk: sign-ins rotating over the bench accounts.
local accounts = tonumber(os.getenv("ACCOUNTS"))
local key = os.getenv("KEY")
local n = 0
request = function()
  n = n + 1
  local a = n % accounts
  local body = "action=login&url=bench" .. a .. "@example.com(benchpass" .. a .. ")&key=" .. key
  return wrk.format("POST", "/php/login.php?", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
