-- wrk: the same files served statically by nginx, checked the same way.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
check.rotate(function(n, a)
  return wrk.format("GET", string.format("/bench%d/f%03d.course", a, check.fileOf(n)))
end)
response = function(status, headers, body)
  check.reply(check.wholeFile(status, body), status, body)
end
