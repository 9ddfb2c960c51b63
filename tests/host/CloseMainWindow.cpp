#include <windows.h>

#include <cstring>

// Asks a program to close the way its close button or Alt+F4 does: posts WM_CLOSE to its
// visible top-level window with the given title, and to no other window. (Wine's taskkill
// without /f posts WM_CLOSE to every top-level window of the process, including JUCE's hidden
// message window, which then gets destroyed and can leave the program unable to quit.)
// Usage: CloseMainWindow.exe TITLE   exit code 0 when the message was posted, 1 otherwise.

namespace
{
struct Search
{
    const char* title;
    HWND found;
};

BOOL CALLBACK visit (HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<Search*> (context);
    char title[256] = {};

    if (IsWindowVisible (window) && GetWindowTextA (window, title, 256) > 0 && std::strcmp (title, search.title) == 0)
    {
        search.found = window;
        return FALSE;
    }

    return TRUE;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    Search search { argv[1], nullptr };
    EnumWindows (visit, reinterpret_cast<LPARAM> (&search));

    if (search.found == nullptr || ! PostMessageW (search.found, WM_CLOSE, 0, 0))
        return 1;

    return 0;
}
