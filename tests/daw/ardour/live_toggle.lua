-- Bypass switched by hand while the transport rolls in real time (the Dummy backend keeps real
-- time), as a click on a plug-in window would: on at about 3 s, off at about 5 s. Record-armed
-- tracks take the Wet, Dry and Ref tracks' outputs, and the times of the switches are printed
-- for analyze.py. Usage: ardour7-lua live_toggle.lua SESSION-FOLDER NAME (built as "live")
local folder, name = arg[1], arg[2]
dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "latency.lua")
assert(load_session(folder, name), "cannot load the session")

local p = Session:route_by_name("Wet"):nth_plugin(0)
local plugin = p:to_insert():plugin(0)
local bypass
for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == "Bypass" then bypass = i end
end

for _, source in ipairs({ "Wet", "Dry", "Ref" }) do
    local t = Session:new_audio_track(2, 2, nil, 1, "Rec" .. source, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, false):front()
    t:input():disconnect_all(nil)
    for c = 0, 1 do
        t:input():audio(c):connect(Session:route_by_name(source):output():audio(c):name())
    end
    t:output():disconnect_all(nil)
    t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
sleep(0.5)

local function at(seconds)
    while Session:transport_sample() < seconds * Session:nominal_sample_rate() do sleep(0.002) end
end

print_latency("before")
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
at(3.0)
ARDOUR.LuaAPI.set_processor_param(p, bypass, 1)
print(string.format("SWITCH on=%d", Session:transport_sample()))
-- While bypassed, the latency must stay what it was.
print_latency("bypassed")
at(5.0)
ARDOUR.LuaAPI.set_processor_param(p, bypass, 0)
print(string.format("SWITCH off=%d", Session:transport_sample()))
at(8.0)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(2)
Session:disable_record(false, false)
Session:save_state("", false, false, false, false, false)
close_session()
