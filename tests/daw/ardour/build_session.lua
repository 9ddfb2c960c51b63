-- Fills a session made by ardour7-new_session -m 6: track Wet plays the test signal through
-- Velunor into master 1/2, track Dry plays it untouched into master 3/4, and in the switching
-- scenarios track Ref plays it through a second Velunor of the same settings, never bypassed,
-- into master 5/6. So one export holds the three side by side, each where Ardour's latency
-- compensation puts it.
-- Usage: ardour7-lua build_session.lua SESSION-FOLDER NAME SIGNAL SCENARIO
--   SIGNAL: sine, or noise (noise and a sine; see signal.lua)
--   SCENARIO: default, bypass (the Bypass parameter), button (Ardour's bypass button),
--             deactivate (Ardour's deactivate), automated (Bypass automated on at 3 s and off
--             at 5 s), live (the switching settings without automation, for live_toggle.lua)
local folder, name, signal, scenario = arg[1], arg[2], ({ sine = 0, noise = 1 })[arg[3]], arg[4]
assert(folder and name and signal and scenario, "usage: build_session.lua SESSION-FOLDER NAME SIGNAL SCENARIO")

-- Velunor's VST3 class ID, as JUCE makes it from the codes Qorv and Vln1.
local VELUNOR = "ABCDEF019182FAEB516F7276566C6E31"
local RATE = 48000
local REGION_AT = 1 * RATE
local REGION_LENGTH = 6 * RATE

assert(load_session(folder, name), "cannot load the session")
assert(Session:nominal_sample_rate() == RATE, "the session does not run at 48 kHz")

local function new_track(track_name)
    return Session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, true):front()
end

-- The source region: the generator bounced through a track of its own.
local gen = new_track("Signal")
local g = ARDOUR.LuaAPI.new_plugin(Session, "Velunor Check Signal", ARDOUR.PluginType.Lua, "")
assert(not g:isnil(), "no Velunor Check Signal among Ardour's Lua scripts")
gen:add_processor_by_index(g, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(g, 0, signal)
sleep(0.5)
local region = gen:bounce_range(0, REGION_LENGTH, ARDOUR.InterThreadInfo(), gen:main_outs(), false, "check_src")
assert(not region:isnil(), "the bounce failed")
-- Lua cannot remove a route: the generator's track stays, silent, unconnected and inactive.
gen:remove_processor(g, nil, true)
gen:output():disconnect_all(nil)
gen:set_active(false, nil)

local master = Session:master_out()
assert(master:n_inputs():n_audio() >= 6, "the master needs 6 inputs (ardour7-new_session -m 6)")
-- A master of more than two channels gets a VBAP panner, which would mix the tracks' channels.
master:panner_shell():set_bypassed(true)

local function playing_track(track_name, first_master_input)
    local t = new_track(track_name)
    t:playlist():add_region(ARDOUR.RegionFactory.clone_region(region, true, false),
                            Temporal.timepos_t(REGION_AT), 1, false, 0, 0, false)
    t:output():disconnect_all(nil)
    for c = 0, 1 do
        t:output():audio(c):connect(master:input():audio(first_master_input + c):name())
    end
    return t
end

local function add_velunor(t)
    local p = ARDOUR.LuaAPI.new_plugin(Session, VELUNOR, ARDOUR.PluginType.VST3, "")
    assert(not p:isnil(), "Velunor not found: Ardour only knows VST3 plug-ins its scanner has seen")
    t:add_processor_by_index(p, 0, nil, true)
    return p
end

local wet = playing_track("Wet", 0)
playing_track("Dry", 2)
local p = add_velunor(wet)

local function parameter(label)
    local plugin = p:to_insert():plugin(0)
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_label(i) == label then return i end
    end
    error("Velunor has no parameter " .. label)
end

local function stages_on(q)
    ARDOUR.LuaAPI.set_processor_param(q, parameter("Delay Enabled"), 1)
    ARDOUR.LuaAPI.set_processor_param(q, parameter("Reverb Enabled"), 1)
    ARDOUR.LuaAPI.set_processor_param(q, parameter("Delay Mix"), 0.9)
    -- Free-running modulation would make Wet and Ref differ for reasons of their own.
    ARDOUR.LuaAPI.set_processor_param(q, parameter("Wow & Flutter"), 0)
    ARDOUR.LuaAPI.set_processor_param(q, parameter("Reverb Modulation"), 0)
end

if scenario == "bypass" then
    ARDOUR.LuaAPI.set_processor_param(p, parameter("Bypass"), 1)
elseif scenario == "button" then
    p:to_insert():enable(false)
elseif scenario == "deactivate" then
    p:deactivate()
elseif scenario == "automated" or scenario == "live" then
    stages_on(p)
    stages_on(add_velunor(playing_track("Ref", 4)))
    if scenario == "automated" then
        local _, list = ARDOUR.LuaAPI.plugin_automation(p, parameter("Bypass"))
        list:clear_list()
        list:add(Temporal.timepos_t(0), 0, false, false)
        list:add(Temporal.timepos_t(3 * RATE), 1, false, false)
        list:add(Temporal.timepos_t(5 * RATE), 0, false, false)
        local control = p:to_automatable():automation_control(
            Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, parameter("Bypass")), false)
        control:set_automation_state(ARDOUR.AutoState.Play)
    end
elseif scenario ~= "default" then
    error("unknown scenario " .. scenario)
end

sleep(0.5)
Session:save_state("", false, false, false, false, false)
close_session()
