-- What Ardour makes of Velunor's latency on the Wet track, printed as analyze.py reads it.
-- The scripts load this from beside themselves; ardour7-lua gives them no arg[0], so they
-- find their folder through the debug library.
function print_latency(when)
    local wet = Session:route_by_name("Wet")
    local dry = Session:route_by_name("Dry")
    print(string.format("LATENCY %s insert=%d wet=%d dry=%d", when,
        wet:nth_plugin(0):to_insert():signal_latency(), wet:signal_latency(), dry:signal_latency()))
end
