-- Shared by the wrk scripts: counts replies that are not what the request
-- must get, keeps the first one, and reports both at the end of the run.
local check = {}
local threads = {}
local counter = 0

function check.setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  table.insert(threads, thread)
end

function check.reply(ok, status, body)
  if not ok then
    errors = (errors or 0) + 1
    if not firstError then firstError = status .. " " .. body:sub(1, 80) end
  end
end

function check.done()
  local total = 0
  for _, thread in ipairs(threads) do
    total = total + (thread:get("errors") or 0)
    local first = thread:get("firstError")
    if first then io.write("first wrong reply: ", first, "\n") end
  end
  io.write(string.format("wrong replies: %d\n", total))
end

return check
