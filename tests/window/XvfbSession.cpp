/*
 * Gives a window test its own desktop and the means to look at it and use the mouse there.
 * Creating the session starts an X server and points DISPLAY at it, so tools and programs started
 * afterwards land on it; destroying it stops the server and restores the variable. Screenshots and
 * mouse actions run command-line tools through one helper. The editor is found by comparing a
 * screenshot with its background artwork, which the tests repeat in a polling loop until the
 * window appears.
 */
#include "window/XvfbSession.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace velunor::test
{
namespace
{
constexpr int editorWidth = 1220, editorHeight = 790;

// Reads the display number that Xvfb writes once it accepts connections.
juce::String readDisplayNumber (int fd, int timeoutMs)
{
    // A read may deliver only part of the line, so pieces are gathered until the newline: "4" and
    // then "34\n" give 434.
    std::string text;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (text.find ('\n') == std::string::npos)
    {
        const auto left = (int) deadline - (int) juce::Time::getMillisecondCounter();

        if (left <= 0)
            return {};

        pollfd p { fd, POLLIN, 0 };

        if (poll (&p, 1, left) <= 0)
            return {};

        char buffer[32];
        const auto n = read (fd, buffer, sizeof (buffer));

        if (n <= 0)
            return {};

        text.append (buffer, (size_t) n);
    }

    return juce::String (text).trim();
}

void stopProcess (pid_t pid)
{
    kill (pid, SIGTERM);

    // Up to 100 checks 50 ms apart, about 5 s, before SIGKILL. waitpid also collects the ended
    // child, which would otherwise remain as a zombie.
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            return;

        juce::Thread::sleep (50);
    }

    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}

juce::String toArgument (juce::Point<int> p) { return juce::String (p.x) + " " + juce::String (p.y); }
} // namespace

XvfbSession::XvfbSession()
{
    // An optional, so that a variable that was unset is unset again at the end, not left empty.
    if (const auto* value = std::getenv ("DISPLAY"))
        previousDisplay = juce::String (value);

    // Never display 0, nor a low number: JUCE connects to ":0.0" whenever DISPLAY is unset, so
    // headless tests running beside this one would draw on this server and die when it stops.
    // A number from the process id keeps parallel tests apart; a taken one makes Xvfb quit.
    const auto first = 200 + (int) (getpid() % 500);

    // Process id 1234 gives 200 + 234 = 434, so 434 to 473 are tried until one server answers.
    for (int number = first; number < first + 40 && displayName.isEmpty(); ++number)
    {
        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            continue;

        int fds[2];

        if (pipe (fds) != 0)
            return;

        // Everything the child needs is made before fork: after it, only exec-safe calls.
        const auto displayText = ":" + std::to_string (number);
        const auto fdText = std::to_string (fds[1]);
        const char* const argv[] = { "Xvfb", displayText.c_str(), "-displayfd", fdText.c_str(), "-screen", "0",
                                     "1600x1000x24", "-nolisten", "tcp", "-noreset", nullptr };

        const auto pid = fork();

        if (pid == 0)
        {
            close (fds[0]);
            const auto devNull = open ("/dev/null", O_WRONLY);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
            execvp ("Xvfb", const_cast<char* const*> (argv));
            // Reached only if execvp fails; _exit skips the exit handlers and stdio buffers copied
            // from the test process.
            _exit (127);
        }

        // The parent must drop its copy of the write end: only then does a server that quits cause
        // end of file, instead of a wait of the full 20 s.
        close (fds[1]);

        if (pid > 0)
        {
            // Xvfb writes the number once it accepts connections, and nothing if it gave up.
            if (readDisplayNumber (fds[0], 20000) == juce::String (number))
            {
                serverPid = pid;
                displayName = displayText;
                setenv ("DISPLAY", displayName.toRawUTF8(), 1);
            }
            else
            {
                stopProcess (pid);
            }
        }

        close (fds[0]);
    }
}

XvfbSession::~XvfbSession()
{
    if (serverPid > 0)
        stopProcess (serverPid);

    if (previousDisplay)
        setenv ("DISPLAY", previousDisplay->toRawUTF8(), 1);
    else
        unsetenv ("DISPLAY");
}

// A tool that succeeds silently gives an empty string, not an empty optional, so has_value() tells
// success. A failed start, a timeout and a non-zero exit code all give nothing.
std::optional<juce::String> XvfbSession::run (const juce::StringArray& arguments, int timeoutMs)
{
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return std::nullopt;

    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        return std::nullopt;
    }

    auto output = process.readAllProcessOutput();

    if (process.getExitCode() != 0)
        return std::nullopt;

    return output;
}

juce::Image XvfbSession::takeScreenshot (const juce::String& artefactName) const
{
    const auto file = getArtefactFolder().getChildFile (artefactName + ".png");
    // An earlier picture under this name must not remain if the new one fails.
    file.deleteFile();

    if (! run ({ "import", "-display", displayName, "-window", "root", file.getFullPathName() }))
        return {};

    return juce::ImageFileFormat::loadFrom (file);
}

bool XvfbSession::drag (juce::Point<int> from, juce::Point<int> to)
{
    // One xdotool call, so the steps keep their pace whatever the machine does meanwhile.
    juce::StringArray arguments { "xdotool", "mousemove" };
    arguments.addTokens (toArgument (from), false);
    arguments.addArray ({ "sleep", "0.2", "mousedown", "1", "sleep", "0.2" });
    constexpr int steps = 12;

    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing lands the last step exactly on the target: for a move of
        // -40, step 12 gives -40, while -40 / 12 * 12 would stop at -36.
        const auto p = from + (to - from) * i / steps;
        arguments.add ("mousemove");
        arguments.addTokens (toArgument (p), false);
        arguments.addArray ({ "sleep", "0.05" });
    }

    arguments.addArray ({ "sleep", "0.2", "mouseup", "1", "sleep", "0.3" });
    return run (arguments).has_value();
}

bool XvfbSession::click (juce::Point<int> at)
{
    juce::StringArray arguments { "xdotool", "mousemove" };
    arguments.addTokens (toArgument (at), false);
    arguments.addArray ({ "sleep", "0.2", "click", "1" });
    return run (arguments).has_value();
}

const juce::Image& getBackgroundArtwork()
{
    static const auto image = juce::ImageFileFormat::loadFrom (juce::File (VELUNOR_BACKGROUND_PNG));
    return image;
}

std::optional<juce::Point<int>> findEditorOnScreen (const juce::Image& screen)
{
    const auto& artwork = getBackgroundArtwork();

    if (! screen.isValid() || ! artwork.isValid())
        return std::nullopt;

    // The footer strip below every panel and the perforated fields of the right-hand panels:
    // nothing is drawn over them.
    std::vector<juce::Point<int>> samples;

    for (int x = 3; x < editorWidth; x += 11)
        for (int y = 741; y < editorHeight; y += 9)
            samples.emplace_back (x, y);

    for (int x = 945; x < 1190; x += 13)
        for (int y = 620; y < 718; y += 7)
            samples.emplace_back (x, y);

    auto matches = [&] (juce::Point<int> origin, juce::Point<int> sample)
    {
        const auto a = screen.getPixelAt (origin.x + sample.x, origin.y + sample.y);
        const auto b = artwork.getPixelAt (sample.x, sample.y);
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // On the 1600x1000 screen x runs to 380 and y to 210, so no sample falls outside the picture.
    // all_of stops at the first mismatch, which keeps wrong origins cheap.
    for (int y = 0; y + editorHeight <= screen.getHeight(); ++y)
        for (int x = 0; x + editorWidth <= screen.getWidth(); ++x)
            if (std::all_of (samples.begin(), samples.end(), [&] (auto s) { return matches ({ x, y }, s); }))
                return juce::Point<int> (x, y);

    return std::nullopt;
}

// The condition is checked before the clock, so it runs at least once. Pass true for
// runMessageLoop when the awaited window belongs to this process, since it paints only while
// messages are dispatched; a separate program needs just the sleep.
bool waitUntil (std::function<bool()> condition, int timeoutMs, bool runMessageLoop)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // Unsigned subtraction read as signed stays right when the counter wraps: deadline 5 and
        // time 4294967290 leave 11 ms.
        if ((int) (deadline - juce::Time::getMillisecondCounter()) <= 0)
            return false;

        if (runMessageLoop)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        else
            juce::Thread::sleep (100);
    }

    return true;
}

juce::File getArtefactFolder()
{
    const juce::File folder (VELUNOR_ARTEFACT_FOLDER);
    folder.createDirectory();
    return folder;
}
} // namespace velunor::test
