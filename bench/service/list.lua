-- wrk: download lists rotating over the bench accounts; every reply must
-- list all of the account's files.
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
check.rotate(function(n, a)
  return check.accountForm("/php/sync.php?", "download", a)
end)
response = function(status, headers, body)
  local _, names = body:gsub(",", "")
  check.reply(status == 200 and body:sub(1, 9) == "DOWNLOAD:" and names == check.files, status, body)
end
