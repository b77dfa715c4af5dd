-- wrk: GETs of the bench accounts' 10 KB files; every reply must be a whole file.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
check.rotate(function(n, a)
  local path = string.format("/php/hidden/accounts/bench%d@example.com(benchpass%d)/f%03d.course", a, a, check.fileOf(n))
  return wrk.format("GET", path)
end)
response = function(status, headers, body)
  check.reply(check.wholeFile(status, body), status, body)
end
