#include "NoiseSecond.h"
#include "support/HostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <ctime>
#endif

// Times a built Velunor.vst3 as a host runs it, through JUCE's own VST3 hosting: for each case,
// the CPU time this thread spends in processBlock per second of 48 kHz stereo noise, in blocks
// of 256. The same program, built for Linux and for Windows, compares the two deliverables.
//   velunor_hosted_bench PLUGIN [CPU_SECONDS]
// PLUGIN is the bundle on Linux and the module inside it on Windows (JUCE 7.0.5's Windows
// hosting does not open the bundle folder). Each case runs until it has used CPU_SECONDS
// (default 2): Wine counts a thread's time in steps of 10 ms, so a case needs that long for its
// figure to be good to half a percent. Prints one line a case: its name, a tab, ms per second.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The cases of the benchmark program, as a host sets them: each parameter named is switched on
// or turned to its maximum.
struct Case
{
    const char* name;
    std::vector<const char*> parameters;
};

const std::vector<Case>& cases()
{
    static const std::vector<const char*> gate { "Gate Enabled", "Gate Sine", "Gate Auto-Pan" };
    static const std::vector<const char*> delay { "Delay Enabled", "Tape Delay Mode", "Delay Ping-Pong" };
    static const std::vector<const char*> shimmerHeavy { "Shimmer Enabled", "Shimmer Amount", "Shimmer Character",
                                                         "Shimmer Space", "Shimmer Air" };
    static const std::vector<Case> all {
        { "all stages off", {} },
        { "rhythm modulator", gate },
        { "delay", delay },
        { "reverb", { "Reverb Enabled" } },
        { "shimmer", { "Shimmer Enabled" } },
        { "shimmer, heavy settings", shimmerHeavy },
        { "every stage on, heavy", [] {
              auto p = gate;
              p.insert (p.end(), delay.begin(), delay.end());
              p.insert (p.end(), shimmerHeavy.begin(), shimmerHeavy.end());
              return p;
          }() },
    };
    return all;
}

// User and kernel time of this thread, in seconds.
double threadCpuSeconds()
{
#if defined(_WIN32)
    FILETIME creation, exit, kernel, user;
    GetThreadTimes (GetCurrentThread(), &creation, &exit, &kernel, &user);
    const auto ticks = [] (FILETIME t) { return (double) (((unsigned long long) t.dwHighDateTime << 32) | t.dwLowDateTime); };
    return (ticks (kernel) + ticks (user)) * 1.0e-7;
#else
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
#endif
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);

    if (types.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

// One second of the noise through the plug-in, block by block, in place as a host does.
void playSecond (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& noise, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < noise.getNumSamples(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, start, blockSize);

        plugin.processBlock (block, midi);
    }
}

// ms of CPU per second of audio, or a negative value when a parameter is missing.
double timeCase (juce::AudioPluginInstance& plugin, const Case& c, double cpuBudget)
{
    velunor::test::HostPlayHead playHead;
    plugin.setPlayHead (&playHead);
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    for (const auto* name : c.parameters)
    {
        const auto& parameters = plugin.getParameters();
        const auto found = std::find_if (parameters.begin(), parameters.end(),
                                         [name] (auto* p) { return p->getName (100) == name; });

        if (found == parameters.end())
        {
            std::fprintf (stderr, "no parameter \"%s\"\n", name);
            return -1.0;
        }

        (*found)->setValue (1.0f);
    }

    const auto noise = velunor::bench::noiseSecond (sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);

    // The host's parameter changes arrive with the first block; the lines and tanks are full
    // after the first second.
    playSecond (plugin, noise, block);

    const auto start = threadCpuSeconds();
    int seconds = 0;

    do
    {
        playSecond (plugin, noise, block);
        ++seconds;
    } while (threadCpuSeconds() - start < cpuBudget);

    const auto msPerSecond = 1000.0 * (threadCpuSeconds() - start) / seconds;
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return msPerSecond;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf (stderr, "usage: %s PLUGIN [CPU_SECONDS]\n", argv[0]);
        return 2;
    }

    const auto cpuBudget = argc == 3 ? std::max (0.1, std::atof (argv[2])) : 2.0;

    // VST3 hosting and the plug-in's parameter state expect a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;

    for (const auto& c : cases())
    {
        // A new instance for every case, as a host's new insert would be: no case hears
        // another's tails.
        const auto plugin = load (format, juce::String::fromUTF8 (argv[1]));

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "no single VST3 plug-in could be loaded from %s\n", argv[1]);
            return 1;
        }

        const auto ms = timeCase (*plugin, c, cpuBudget);

        if (ms < 0.0)
            return 1;

        std::printf ("%s\t%.3f\n", c.name, ms);
        std::fflush (stdout);
    }

    return 0;
}
