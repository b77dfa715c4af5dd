-- The five workloads of bench/compiled_suite in Lua: calls, arithmetic, array
-- growth and reads, string building, struct-like member access. run.sh times
-- them beside the compiled versions.
local which = arg[1] or "all"
local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end
local function loops(n) local s = 0 for i = 1, n do s = s + (i % 7) * 0.5 end return s end
local function arrays(n)
  local a = {}
  for i = 1, n do a[i] = i * 2 end
  local s = 0
  for r = 1, 10 do for i = 1, n do s = s + a[i] end end
  return s
end
local function strings(n)
  local parts = {}
  for i = 1, n do parts[#parts+1] = tostring(i) .. "," end
  local s = table.concat(parts)
  return #s
end
local function structs(n)
  local s = 0
  for i = 1, n do
    local o = {x = i, y = i * 2, name = "c"}
    o.x = o.x + o.y
    s = s + o.x
  end
  return s
end
local t = {
  fib = function() return fib(30) end,
  loops = function() return loops(20000000) end,
  arrays = function() return arrays(1000000) end,
  strings = function() return strings(1000000) end,
  structs = function() return structs(2000000) end,
}
for _, k in ipairs({"fib","loops","arrays","strings","structs"}) do
  if which == "all" or which == k then
    local c = os.clock(); local r = t[k](); print(string.format("%-8s %8.3f s  (%s)", k, os.clock() - c, tostring(r)))
  end
end
