ardour {
    ["type"]    = "dsp",
    name        = "Velunor Check Signal",
    category    = "Instrument",
    license     = "MIT",
    author      = "Qorv Sonics",
    description = [[The Ardour check's test signal: mode 0 is a 220 Hz sine at -6 dBFS on both channels, mode 1 seeded white noise plus a 220 Hz sine at -12 dBFS each, the noise different on each channel]]
}

-- Ardour's Lua API cannot import an audio file without the editor, so the check bounces this
-- generator into the source region instead; a fixed seed makes every run's source the same.

function dsp_ioconfig ()
    return { [1] = { audio_in = 2, audio_out = 2 }, }
end

function dsp_params ()
    return { { ["type"] = "input", name = "Mode", min = 0, max = 1, default = 0, integer = true } }
end

local rate = 48000
local n = 0
local seed = 12345

function dsp_init (r)
    rate = r
end

local function noise ()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 1073741824.0 - 1.0
end

function dsp_run (ins, outs, n_samples)
    local mode = CtrlPorts:array()[1]
    local a, b = {}, {}
    for s = 1, n_samples do
        local sine = math.sin (2 * math.pi * 220 * (n + s - 1) / rate)
        if mode < 0.5 then
            a[s] = 0.5 * sine
            b[s] = a[s]
        else
            a[s] = 0.25 * noise () + 0.25 * sine
            b[s] = 0.25 * noise () + 0.25 * sine
        end
    end
    n = n + n_samples
    outs[1]:set_table (a, n_samples)
    outs[2]:set_table (b, n_samples)
end
