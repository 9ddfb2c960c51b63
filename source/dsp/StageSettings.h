#pragma once

#include <algorithm>

namespace velunor
{
// The records the processor rewrites from the parameters at the start of every block. The
// initial values are what a freshly constructed processor holds before its first prepareToPlay.

struct GateSettings
{
    bool enabled = false;
    bool sync = true;
    float rateHz = 4.0f;
    int divisionIndex = 4;    // note value 0..5 (1/1 .. 1/32)
    int divisionModifier = 0; // 0 straight, 1 dotted, 2 triplet
    float depth = 1.0f;
    float smooth = 0.25f;
    float pulseWidth = 0.5f;
    bool autoPan = false;
    float autoPanAmount = 1.0f;
    bool sineShape = false;
    bool gatedEnabled = true;
};

struct DelaySettings
{
    bool enabled = false;
    bool sync = true;
    int divisionIndex = 4;
    int divisionModifier = 0;
    float timeMs = 350.0f;
    float feedback = 0.35f;
    float mix = 0.35f;
    bool pingPong = false;
    bool tapeMode = false;
    float wowFlutter = 0.3f;
    float saturation = 0.35f;
    float highCutHz = 9000.0f;
    float lowCutHz = 80.0f;
};

// Also the settings of the shimmer engine's stereo tank.
struct ReverbSettings
{
    bool enabled = false;
    float size = 0.65f;
    float decaySeconds = 3.5f;
    float damping = 0.45f;
    float preDelayMs = 15.0f;
    float modulation = 0.3f;
    float mix = 0.4f;
};

struct ShimmerSettings
{
    bool enabled = false;
    float amount = 0.5f;
    float levelTracking = 0.5f;
    bool bloomEnabled = true;
    float voiceGains[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float toneCutoffHz = 3500.0f;
    float tankSize = 0.7f;
    float tankDecay = 6.0f;
    float tankDamping = 0.4f;
    float tankModulation = 0.55f;
    float lowCutHz = 80.0f;
    float highCutHz = 12000.0f;
    float air = 0.5f;
};

// The shimmer engine's fields from its four knobs (each 0..1). Character weights the four voice
// groups; space moves the tone, the tank and its modulation together.
inline ShimmerSettings shimmerSettingsFromControls (bool enabled, float amount, float character, float space, float air)
{
    ShimmerSettings s;
    s.enabled = enabled;
    s.amount = amount;
    s.levelTracking = 0.5f;
    s.bloomEnabled = true;
    s.voiceGains[0] = character;
    s.voiceGains[1] = 0.7f * character;
    s.voiceGains[2] = 0.5f * character;
    s.voiceGains[3] = 0.35f * character;
    s.toneCutoffHz = 3500.0f - 3000.0f * space;
    s.tankSize = std::clamp (space + 0.5f, 0.0f, 1.0f);
    s.tankDecay = 24.0f * space + 2.0f;
    s.tankDamping = std::clamp (0.45f - 0.45f * space, 0.0f, 1.0f);
    s.tankModulation = 0.3f + 0.5f * space;
    s.lowCutHz = 80.0f;
    s.highCutHz = 12000.0f;
    s.air = air;
    return s;
}
} // namespace velunor
