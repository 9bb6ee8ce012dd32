-- wrk script: signed-in players store scores. Reads "user-id token" lines
-- written by vollarin-server-seed; pass the file after "--".
local anon_key = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJzdXBhYmFzZS1kZW1vIiwicm9sZSI6ImFub24iLCJleHAiOjE5ODM4MTI5OTZ9.CRXP1A7WOeoJeXxjNni43kdQwgnWNReilDMblYTn_I0"
local levels = 7
local players = {}

init = function(args)
    for line in io.lines(args[1]) do
        local id, token = line:match("^(%S+) (%S+)$")
        if id then
            players[#players + 1] = { id = id, token = token }
        end
    end
    math.randomseed(os.time() + #players)
end

request = function()
    local player = players[math.random(1, #players)]
    local body = string.format('{"p_level_id":%d,"p_score":%d,"p_user_id":"%s"}',
        math.random(0, levels - 1), math.random(0, 200000), player.id)
    return wrk.format("POST", "/rest/v1/rpc/upsert_user_score", {
        ["apikey"] = anon_key,
        ["Authorization"] = "Bearer " .. player.token,
        ["Content-Type"] = "application/json",
    }, body)
end
