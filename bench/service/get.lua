-- wrk: GETs of the bench accounts' 10 KB files.
local accounts = tonumber(os.getenv("ACCOUNTS"))
local files = tonumber(os.getenv("FILES"))
local n = 0
request = function()
  n = n + 1
  local a = n % accounts
  local f = math.floor(n / accounts) % files
  local path = string.format("/php/hidden/accounts/bench%d@example.com(benchpass%d)/f%03d.course", a, a, f)
  return wrk.format("GET", path)
end
