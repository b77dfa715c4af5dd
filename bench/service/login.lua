-- wrk: sign-ins rotating over the bench accounts; every reply must be "LOGIN".
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local check = require("check")
check.rotate(function(n, a)
  return check.accountForm("/php/login.php?", "login", a)
end)
response = function(status, headers, body)
  check.reply(status == 200 and body == "LOGIN", status, body)
end
