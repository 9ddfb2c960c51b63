-- Exports the 6-channel master of a session made by build_session.lua (1/2 Wet, 3/4 Dry, 5/6 Ref)
-- from 0 to 10 s as 32-bit float WAV, and prints Velunor's latency as Ardour sees it.
-- Usage: ardour7-lua export.lua SESSION-FOLDER NAME OUT-FOLDER
local folder, name, out = arg[1], arg[2], arg[3]
dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "latency.lua")
assert(load_session(folder, name), "cannot load the session")

print_latency("before")
local export = Session:simple_export()
assert(export:set_preset("6f1d3a52-6c1e-4c55-9d0e-acc4ec4e0001"), "the float WAV export preset is not installed")
export:set_folder(out)
-- Ardour's Lua API cannot give the session a range, so the export names its own.
export:set_range(0, 10 * Session:nominal_sample_rate())
assert(export:check_outputs(), "the master has no outputs to export")
assert(export:run_export(), "the export failed")
-- A bypass switched by automation during the export must not have moved the latency.
print_latency("after")
close_session()
