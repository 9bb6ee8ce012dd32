-- wrk script: fetches the top ten of a random level, as any player may.
local anon_key = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJzdXBhYmFzZS1kZW1vIiwicm9sZSI6ImFub24iLCJleHAiOjE5ODM4MTI5OTZ9.CRXP1A7WOeoJeXxjNni43kdQwgnWNReilDMblYTn_I0"
local levels = 7

request = function()
    local body = string.format('{"p_level_id":%d}', math.random(0, levels - 1))
    return wrk.format("POST", "/rest/v1/rpc/get_high_scores_for_level",
        { ["apikey"] = anon_key, ["Content-Type"] = "application/json" }, body)
end

