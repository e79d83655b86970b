#include "platform/windows_start.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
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

// Standard error, when it leads nowhere, goes into a pipe whose last few
// thousand characters are kept for the message box.
class ErrorKeeper {
public:
    bool start() {
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return false;
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
        if (fd < 0 || _dup2(fd, 2) != 0) {
            CloseHandle(readEnd);
            if (fd >= 0) _close(fd); else CloseHandle(writeEnd);
            return false;
        }
        _close(fd);
        setvbuf(stderr, nullptr, _IONBF, 0);
        reader_ = std::thread([this, readEnd] {
            char chunk[512];
            DWORD n = 0;
            while (ReadFile(readEnd, chunk, sizeof chunk, &n, nullptr) && n > 0) {
                const std::lock_guard<std::mutex> lock(mutex_);
                kept_.append(chunk, n);
                if (kept_.size() > kKeep) kept_.erase(0, kept_.size() - kKeep);
            }
            CloseHandle(readEnd);
        });
        return true;
    }
    // Everything written so far: the writing end closes, the reader ends.
    std::string finish() {
        if (!reader_.joinable()) return "";
        fflush(stderr);
        _close(2);
        reader_.join();
        return kept_;
    }

private:
    static constexpr size_t kKeep = 4000;
    std::thread reader_;
    std::mutex mutex_;
    std::string kept_;
};

bool hasArgument(const std::vector<std::string>& args, const char* wanted) {
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == wanted) return true;
    return false;
}

void showStartFailure(const std::string& lines) {
    // SDL's window, closed by SDL_Quit, left a WM_QUIT behind, which would
    // close the box at once.
    MSG pending;
    while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    std::string text = "Vexhollow could not start.";
    if (!lines.empty()) text += "\n\n" + lines;
    MessageBoxW(nullptr, wideFromUtf8(text).c_str(), L"Vexhollow", MB_OK | MB_ICONERROR);
}

}  // namespace

int runOnWindows(int (*game)(int argc, char** argv)) {
    const bool errorsSeen = connectConsole();
    std::vector<std::string> args = utf8Arguments();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const char* quiet = getenv("VEXHOLLOW_NO_MESSAGE_BOX");
    const bool boxAllowed = !errorsSeen && !hasArgument(args, "--headless") && !(quiet && *quiet);
    ErrorKeeper errors;
    if (boxAllowed) errors.start();

    // Lines end in \n alone, as on Linux: a console shows them alike, and
    // what goes to a file or a pipe is byte for byte Linux's.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SDL_SetModuleHandle(GetModuleHandleW(nullptr));
    const int status = game(static_cast<int>(args.size()), argv.data());
    fflush(stdout);
    fflush(stderr);
    if (consoleCodePageBefore) SetConsoleOutputCP(consoleCodePageBefore);
    SDL_Quit();
    const std::string lines = errors.finish();
    if (status == 1 && boxAllowed) showStartFailure(lines);
    return status;
}
#endif
