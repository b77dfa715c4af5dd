-- wrk: download lists (100 names each) rotating over the bench accounts.
local accounts = tonumber(os.getenv("ACCOUNTS"))
local key = os.getenv("KEY")
local n = 0
request = function()
  n = n + 1
  local a = n % accounts
  local body = "action=download&url=bench" .. a .. "@example.com(benchpass" .. a .. ")&key=" .. key
  return wrk.format("POST", "/php/sync.php?", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
