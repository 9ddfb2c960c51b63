#!/usr/bin/env python3
"""Reads what the Ardour check made (see scripts/ardour-check.sh). Standard library only.

  analyze.py check SESSION [EXPORT]
      exit 0 when Ardour's output is whole: the Dry track equals the source region sample for
      sample, and no sample is out of range; without EXPORT, the realtime run's takes are read
  analyze.py case RESULTS NAME SCENARIO SESSION LOG [EXPORT]
      measures one case and adds a line of JSON to RESULTS, with what failed
  analyze.py table RESULTS
      prints every case as one row; exit 1 when anything failed
"""
import array
import glob
import json
import os
import re
import struct
import sys

RATE = 48000
REGION_AT = 1 * RATE
# Ardour fades every region in and out over 64 samples, so the ends are not the source's.
REGION_FADE = 64
STEADY = (int(1.2 * RATE), int(6.9 * RATE))
# How far from an automation point or a click the crossfade may start or end: a block of
# Ardour's 1024 samples early, the 15 ms fade and the scheduling of a realtime click.
SEARCH = 4000
FADE_BLOCK = 8
# Whole processing blocks kept clear of a fade before two signals must be equal again.
CLEAR = 1024
FADE_MS = (10.0, 20.0)
STEP_ALLOWANCE = 1.1


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("%s: not a WAV file" % path)
    i, fmt, frames = 12, None, b""
    while i + 8 <= len(data):
        chunk, size = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        body = data[i + 8:i + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            frames = body
            break
        i += 8 + size + (size & 1)
    if fmt is None or fmt[0] != 3 or fmt[3] != 32 or fmt[2] != RATE:
        raise SystemExit("%s: not 32-bit float at %d Hz: %r" % (path, RATE, fmt))
    samples = array.array("f")
    samples.frombytes(frames[:len(frames) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return [samples[c::fmt[1]] for c in range(fmt[1])]


def audio_file(session, pattern):
    found = sorted(glob.glob(os.path.join(session, "interchange", "*", "audiofiles", pattern)))
    if not found:
        raise SystemExit("%s: no %s" % (session, pattern))
    return read_wav(found[-1])[0]


def tracks(session, export):
    """(wet, dry, ref) for the left and the right channel, from the export or the takes."""
    if export:
        ch = read_wav(export)
        return [(ch[s], ch[s + 2], ch[s + 4]) for s in (0, 1)]
    return [tuple(audio_file(session, "Take*_Rec%s-*%%%s.wav" % (t, side)) for t in ("Wet", "Dry", "Ref"))
            for side in "LR"]


def cmd_check(session, export=None):
    whole = True
    signals = tracks(session, export)
    for side, (_, dry, _) in zip("LR", signals):
        source = audio_file(session, "check_src*%%%s.wav" % side)
        end = REGION_AT + len(source)
        wrong = [n for n, v in enumerate(dry)
                 if v != (source[n - REGION_AT] if REGION_AT <= n < end else 0.0)
                 and not (REGION_AT <= n < REGION_AT + REGION_FADE or end - REGION_FADE <= n < end)]
        if wrong:
            whole = False
            print("damaged: Dry %s differs from the source at %d samples, first at %d" % (side, len(wrong), wrong[0]))
    for side, channel in zip("LR", signals):
        for name, x in zip(("Wet", "Dry", "Ref"), channel):
            bad = sum(1 for v in x if not abs(v) <= 1.0)
            if bad:
                whole = False
                print("damaged: %s %s has %d samples that are not finite or beyond full scale" % (name, side, bad))
    return 0 if whole else 1


def onset(x):
    return next((n for n, v in enumerate(x) if abs(v) > 1e-4), None)


def best_lag(a, b, start, length, most):
    """The lag that best lines b up with a (a is that many samples later), by least squares."""
    seg = a[start:start + length]
    energy = sum(v * v for v in seg)
    best = None
    for lag in sorted(range(-most, most + 1), key=abs):
        if start - lag < 0 or start - lag + length > len(b):
            continue
        other = b[start - lag:start - lag + length]
        err = energy - 2.0 * sum(x * y for x, y in zip(seg, other)) + sum(y * y for y in other)
        if best is None or err < best[1] - 1e-9 * max(1.0, energy):
            best = (lag, err)
            if err <= 0.0:
                break
    return best[0]


def equal(a, b, lo, hi):
    return all(a[n] == b[n] for n in range(max(0, lo), min(hi, len(a), len(b))))


def largest_step(x, lo, hi):
    return max(abs(x[n] - x[n - 1]) for n in range(max(1, lo), min(hi, len(x))))


def fade(wet, dry, ref, at):
    """Where wet = (1 - g) ref + g dry has g strictly between 0 and 1 near a switch, in samples."""
    inside = []
    for b in range(at - SEARCH, at + SEARCH, FADE_BLOCK):
        num = den = 0.0
        for n in range(b, b + FADE_BLOCK):
            d = dry[n] - ref[n]
            num += (wet[n] - ref[n]) * d
            den += d * d
        if den > 1e-12 and 0.01 < num / den < 0.99:
            inside.append(b)
    return (inside[0], inside[-1] + FADE_BLOCK) if inside else None


def read_log(log):
    text = open(log).read()
    latency = {m.group(1): {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(2))}
               for m in re.finditer(r"^LATENCY (\w+) (.*)$", text, re.M)}
    switches = {k: int(v) for k, v in re.findall(r"^SWITCH (\w+)=(\d+)$", text, re.M)}
    return latency, switches


def measure_static(scenario, signals, result):
    fail = result["failed"]
    offsets, identical = set(), True
    for wet, dry, _ in signals:
        ow, od = onset(wet), onset(dry)
        offsets.add(None if ow is None or od is None else ow - od)
        offsets.add(best_lag(wet, dry, REGION_AT + 4000, 1024, 4000))
        identical = identical and len(wet) == len(dry) and equal(wet, dry, 0, len(wet))
    result["offset"] = offsets.pop() if len(offsets) == 1 else sorted(offsets, key=str)
    result["identical"] = identical
    if result["offset"] != 0:
        fail.append("Wet is not aligned with Dry")
    # At its defaults Velunor may colour the sound; bypassed in any way it must not.
    if scenario != "default" and not identical:
        fail.append("bypassed Wet is not bit-identical to Dry")


def measure_switches(signals, on, off, result):
    fail = result["failed"]
    fades, steps, own, offsets = [], [], 0.0, set()
    identical = after = True
    for wet, dry, ref in signals:
        spans = [fade(wet, dry, ref, at) for at in (on, off)]
        if None in spans:
            fail.append("no crossfade found near a switch")
            continue
        (on_start, on_end), (off_start, off_end) = spans
        fades.append([(end - start) * 1000.0 / RATE for start, end in spans])
        identical = identical and equal(wet, dry, on_end + CLEAR, off_start - CLEAR)
        offsets.add(best_lag(wet, dry, on_end + CLEAR, 2048, 2500))
        after = after and equal(wet, ref, 0, on_start - CLEAR) and equal(wet, ref, off_end + CLEAR, len(wet))
        for start, end in spans:
            middle = (start + end) // 2
            steps.append(largest_step(wet, middle - RATE // 8, middle + RATE // 8))
        own = max(own, largest_step(dry, *STEADY), largest_step(ref, *STEADY))
    if not fades:
        return
    result["fade_ms"] = [max(f[0] for f in fades), max(f[1] for f in fades)]
    result["step"], result["own_step"] = max(steps), own
    result["offset"] = offsets.pop() if len(offsets) == 1 else sorted(offsets)
    result["identical"], result["after_equals_ref"] = identical, after
    if not all(FADE_MS[0] <= ms <= FADE_MS[1] for f in fades for ms in f):
        fail.append("a crossfade is not %g to %g ms long" % FADE_MS)
    if result["offset"] != 0:
        fail.append("bypassed Wet is not aligned with Dry")
    if not identical:
        fail.append("bypassed Wet is not bit-identical to Dry")
    if result["step"] > STEP_ALLOWANCE * own:
        fail.append("a step at a switch is more than %g times the signal's own" % STEP_ALLOWANCE)
    if not after:
        fail.append("Wet differs from the never-bypassed Ref outside the bypass")


def cmd_case(results, name, scenario, session, log, export=None):
    latency, switches = read_log(log)
    result = {"name": name, "scenario": scenario, "latency": latency.get("before"), "failed": []}
    fail = result["failed"]
    lat = result["latency"]
    if not lat:
        fail.append("no latency in the log")
    elif lat["wet"] != lat["insert"] or lat["dry"] != 0:
        fail.append("the routes' latency is not the plug-in's")
    for when in ("after", "bypassed"):
        if when in latency and latency[when]["insert"] != (lat or {}).get("insert"):
            fail.append("the latency changed while switching")
    signals = tracks(session, export)
    if scenario in ("automated", "live"):
        on, off = (switches.get("on"), switches.get("off")) if scenario == "live" else (3 * RATE, 5 * RATE)
        if on is None or off is None:
            fail.append("the switch times are missing from the log")
        else:
            measure_switches(signals, on, off, result)
    else:
        measure_static(scenario, signals, result)
    with open(results, "a") as f:
        f.write(json.dumps(result) + "\n")
    return 0


def cmd_table(results):
    rows = [json.loads(line) for line in open(results) if line.strip()]
    failed = [(r["name"], f) for r in rows for f in dict.fromkeys(r["failed"])]
    # Bypassed or not, Velunor reports one latency; only Ardour's deactivate takes it away.
    kept = {r["latency"]["insert"] for r in rows if r["latency"] and r["scenario"] != "deactivate"}
    if len(kept) > 1:
        failed.append(("all cases", "the plug-in's latency differs between them: %s" % sorted(kept)))
    head = ("case", "latency insert/Wet/Dry", "Wet-Dry offset", "Wet == Dry", "crossfade on/off",
            "step at switches / own", "after == Ref", "result")
    table = [head]
    for r in rows:
        lat = r["latency"]
        switching = "fade_ms" in r
        table.append((
            r["name"],
            "%d/%d/%d" % (lat["insert"], lat["wet"], lat["dry"]) if lat else "-",
            str(r.get("offset", "-")),
            ("bit-identical" if r["identical"] else "differs") + (" while bypassed" if switching else "")
            if "identical" in r else "-",
            "%.1f/%.1f ms" % tuple(r["fade_ms"]) if switching else "-",
            "%.4f / %.4f" % (r["step"], r["own_step"]) if switching else "-",
            ("yes" if r["after_equals_ref"] else "no") if switching else "-",
            "FAIL" if r["failed"] else "ok"))
    widths = [max(len(row[i]) for row in table) for i in range(len(head))]
    for row in table:
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
    for name, f in failed:
        print("FAILED %s: %s" % (name, f))
    return 1 if failed else 0


def main(argv):
    commands = {"check": (cmd_check, 1, 2), "case": (cmd_case, 5, 6), "table": (cmd_table, 1, 1)}
    if len(argv) < 2 or argv[1] not in commands or not commands[argv[1]][1] <= len(argv) - 2 <= commands[argv[1]][2]:
        sys.exit(__doc__)
    command = commands[argv[1]][0]
    sys.exit(command(*argv[2:]))


if __name__ == "__main__":
    main(sys.argv)
