-- AnimDemo.lua: a short timeline whose clip calls a script function, and an
-- animator that waves once and fires an animation event at the peak; each
-- step is logged.

local AnimDemo = {}

TimelineFunctions = TimelineFunctions or {}

function AnimDemo.Start(log)
    local res = GameObject.Find("GameManager"):GetComponent("ZebFramework.ResourceManager")
    local hero = GameObject.New("AnimHero")
    local animator = hero:AddComponent("Animator")

    TimelineFunctions.Greet = function(who, what)
        log("AnimDemo: the timeline called Greet(" .. who .. ", " .. what .. ")")
    end
    res:LoadPlayableAssetAsync("Anim", "Anim/Intro.playable", function(timeline)
        local director = hero:AddComponent("PlayableDirector")
        director.playOnAwake = false
        director:Play(timeline, DirectorWrapMode.None)
    end)

    res:LoadRuntimeAnimatorControllerAsync("Anim", "Anim/Hero.controller", function(controller)
        local X = ZebFramework.AnimatorExtension
        animator.runtimeAnimatorController = controller
        X.AddEventListener(animator, function(text) log("AnimDemo: animation event " .. text) end)
        X.SetTrigger(animator, "wave", "Base Layer.Wave",
            function() log("AnimDemo: the animator entered Wave") end,
            function() log("AnimDemo: Wave ended") end)
    end)
    return {hero = hero, animator = animator}
end

return AnimDemo
