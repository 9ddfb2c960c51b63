#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// A window opened outside a JUCE application meets X errors on a desktop without a window
// manager (properties that only a manager would read); Xlib's default handler ends the program
// at the first one. JUCE installs a forgiving handler only for its own applications.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// Each test starts its own X server and, where it needs one, JUCE's message loop: nothing of
// JUCE's windowing may start before the test's display exists.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    return RUN_ALL_TESTS();
}
