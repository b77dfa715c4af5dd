-- wrk: the same files served statically by nginx.
local accounts = tonumber(os.getenv("ACCOUNTS"))
local files = tonumber(os.getenv("FILES"))
local n = 0
request = function()
  n = n + 1
  local a = n % accounts
  local f = math.floor(n / accounts) % files
  return wrk.format("GET", string.format("/bench%d/f%03d.course", a, f))
end
