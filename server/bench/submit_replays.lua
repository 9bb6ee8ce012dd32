-- wrk script: signed-in players store scores with the replays that earned
-- them, so every request is played back headless by the server. Takes the
-- tokens file of vollarin-server-seed and a replays file of
-- "level_id score base64" lines (ReplayVerifyBenchmark writes one with
-- VOLLARIN_REPLAYS_OUT): pass both after "--".
local anon_key = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJzdXBhYmFzZS1kZW1vIiwicm9sZSI6ImFub24iLCJleHAiOjE5ODM4MTI5OTZ9.CRXP1A7WOeoJeXxjNni43kdQwgnWNReilDMblYTn_I0"
local players = {}
local replays = {}

init = function(args)
    for line in io.lines(args[1]) do
        local id, token = line:match("^(%S+) (%S+)$")
        if id then
            players[#players + 1] = { id = id, token = token }
        end
    end
    for line in io.lines(args[2]) do
        local level, score, replay = line:match("^(%d+) (%d+) (%S+)$")
        if level then
            replays[#replays + 1] = string.format(
                '{"p_level_id":%s,"p_score":%s,"p_replay":"%s"}', level, score, replay)
        end
    end
    math.randomseed(os.time() + #players)
end

request = function()
    local player = players[math.random(1, #players)]
    return wrk.format("POST", "/rest/v1/rpc/submit_score_replay", {
        ["apikey"] = anon_key,
        ["Authorization"] = "Bearer " .. player.token,
        ["Content-Type"] = "application/json",
    }, replays[math.random(1, #replays)])
end
