-- WeatherDemo: a whole game day of the weather system in a few seconds. A
-- clear sky turns to rain at six in the morning (a timed transition whose
-- rain effect follows the player), a rope hangs between two posts and a
-- follower keeps behind the player as it walks in a circle. Every new hour
-- is logged with the light and the rain. The hourly call comes before that
-- frame lights the scene, so a line shows the light as the frame before left
-- it: the light's own 1.00 for the first hour.
--
--   local demo = require("WeatherDemo").Start({dayLength = 3, log = print})
--
-- Options: dayLength (real seconds per game day, default 3), log (a
-- function taking one text, default print). Start answers a table
-- {weather, player, follower, rope, rain, hours}.

local WeatherDemo = {}

local function grey(v) return Color.New(v, v, v, 1) end

-- A curve through (hour, value) points.
local function curve(points)
    local c = AnimationCurve.New()
    for _, p in ipairs(points) do c:AddKey(p[1], p[2]) end
    return c
end

local function profile(root, name, id)
    local go = GameObject.New(name)
    go.transform:SetParent(root.transform)
    local info = go:AddComponent("ZebFramework.LightInfo")
    info.weatherId = id
    return info
end

function WeatherDemo.Start(options)
    options = options or {}
    local dayLength = options.dayLength or 3
    local log = options.log or print
    require("ZebFramework.ZebWeatherSystem")

    -- The profiles sit under the weather system's object before it is added.
    local root = GameObject.New("WeatherSystem")
    local sunny = profile(root, "Sunny", 0)
    sunny.intensity = curve({{0, 0.1}, {12, 1.2}, {24, 0.1}})
    sunny.ambientSkyColor = Gradient.TwoColor(grey(0.2), grey(0.9))
    sunny.windSpeed = Vector2.New(0.01, 0)
    local rainy = profile(root, "Rain", 1)
    rainy.intensity = curve({{0, 0.05}, {12, 0.5}, {24, 0.05}})
    rainy.ambientSkyColor = Gradient.TwoColor(grey(0.1), grey(0.4))
    rainy.windSpeed = Vector2.New(0.02, 0.01)
    rainy.particleMax = 400

    local sun = GameObject.New("Sun"):AddComponent("Light")
    local weather = root:AddComponent("ZebFramework.ZebWeatherSystem")
    weather.mainLight = sun
    weather.timeSpeeder = 86400 / dayLength

    local player = GameObject.New("Player")
    weather:BindPlayerAndCamer(player.transform, nil)
    local rainGo = GameObject.New("RainFx")
    local rain = rainGo:AddComponent("ParticleSystem")
    rain.emissionRate = 0
    -- Drops drawn as small pale-blue squares (without a renderer: white points).
    rain.startSize, rain.startColor = 0.08, Color.New(0.6, 0.75, 1, 0.9)
    rainGo:AddComponent("ParticleSystemRenderer")

    local demo = {weather = weather, player = player, rain = rain, hours = 0}
    weather:SetLuaBehaviourFunc({"HourlyUpdate"}, {function(hour)
        demo.hours = demo.hours + 1
        log(string.format("Weather: hour %02d, light %.2f, rain %d particles%s", hour, sun.intensity,
            rain.particleCount, weather:IsTransition() and ", turning to rain" or ""))
        if hour == 12 and demo.follower then
            local p, f = player.transform.position, demo.follower.transform.position
            log(string.format("Weather: noon, follower %.2f behind the player", p.z - f.z))
        end
        if hour == 6 and not demo.raining then
            demo.raining = true
            weather:TransitionWeather(1, dayLength / 6, 0, rain)  -- four game hours
        end
    end}, "WeatherDemo")

    -- A rope between two posts, and a follower behind the walking player.
    local post = GameObject.New("RopePost")
    post.transform.position = Vector3.New(0, 3, 0)
    local far = GameObject.New("RopeEnd")
    far.transform.position = Vector3.New(2, 3, 0)
    demo.rope = post:AddComponent("ZebFramework.LineComponent")
    demo.rope.EndPoint = far.transform
    demo.rope.LineLength = 3
    demo.follower = GameObject.New("Follower"):AddComponent("ZebFramework.SmoothFollow")
    demo.follower.target = player.transform
    demo.follower.offsetPostion = Vector3.New(0, 0, -2)

    Beat.Update:Add(function()
        local a = Time.time
        player.transform.position = Vector3.New(math.cos(a) * 4, 0, math.sin(a) * 4)
    end)
    return demo
end

return WeatherDemo
