#include "platform/windows_start.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL/SDL.h>

#include "platform/windows_text.h"

// From SDL 1.2's Windows back-end (its SDL_main.h is left out: the game has
// its own entry function of that name).
extern "C" void SDLCALL SDL_SetModuleHandle(void* module);

namespace {

bool leadsSomewhere(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The console's code page before the game made it UTF-8 (0: left alone).
UINT consoleCodePageBefore = 0;

// A window program gets no console of its own. Output the parent already
// redirected (a file, a pipe) stays where it goes; the rest goes to the
// parent's console when there is one. True when error lines reach someone.
bool connectConsole() {
    const bool out = leadsSomewhere(STD_OUTPUT_HANDLE), err = leadsSomewhere(STD_ERROR_HANDLE);
    if (out && err) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return err;
    if (!out) freopen("CONOUT$", "w", stdout);
    if (!err) freopen("CONOUT$", "w", stderr);
    // The game writes UTF-8 (a host's name, "connecting to ..."); the
    // console's own code page comes back when the game ends.
    consoleCodePageBefore = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    return true;
}

// The command line as UTF-8, whatever the system's code page.
std::vector<std::string> utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) args.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    if (args.empty()) args.push_back("vexhollow");
    return args;
}

bool hasArgument(const std::vector<std::string>& args, const char* wanted) {
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == wanted) return true;
    return false;
}

// A window program started from Explorer or the Start menu has no standard
// output or error: the C runtime gives its stdout and stderr no descriptor
// that could be redirected, so the box says where the reasons can be read.
void showStartFailure() {
    // SDL's window, closed by SDL_Quit, left a WM_QUIT behind, which would
    // close the box at once.
    MSG pending;
    while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxW(nullptr,
                L"Vexhollow could not start.\n\nStart it from a command prompt (cmd or PowerShell) "
                L"to read why: vexhollow.exe --help lists its options.",
                L"Vexhollow", MB_OK | MB_ICONERROR);
}

bool boxAllowed = false;
bool finished = false;

// The end of a run, whether the game returned or called exit() (its fatal
// start-up errors do): output flushed, the console as it was, SDL closed,
// and after a failed start the box.
void finishRun(int status) {
    if (finished) return;
    finished = true;
    fflush(stdout);
    fflush(stderr);
    if (consoleCodePageBefore) SetConsoleOutputCP(consoleCodePageBefore);
    SDL_Quit();
    if (status == 1 && boxAllowed) showStartFailure();
}

}  // namespace

// The executable is linked with --wrap=exit: every exit() of the game comes
// here first, with its status.
extern "C" void __real_exit(int status);
extern "C" void __wrap_exit(int status) {
    finishRun(status);
    __real_exit(status);
}

int runOnWindows(int (*game)(int argc, char** argv)) {
    const bool errorsSeen = connectConsole();
    std::vector<std::string> args = utf8Arguments();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const char* quiet = getenv("VEXHOLLOW_NO_MESSAGE_BOX");
    boxAllowed = !errorsSeen && !hasArgument(args, "--headless") && !(quiet && *quiet);

    // Lines end in \n alone, as on Linux: a console shows them alike, and
    // what goes to a file or a pipe is byte for byte Linux's.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SDL_SetModuleHandle(GetModuleHandleW(nullptr));
    const int status = game(static_cast<int>(args.size()), argv.data());
    finishRun(status);
    return status;
}
#endif
