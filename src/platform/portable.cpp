/*
 * Gives the program one set of system services with two bodies, Windows and POSIX, chosen at
 * compile time. Failed lookups are not reported as errors: the caller gets a fallback such as ".",
 * an empty name or the path as it was given.
 */
#include "platform/portable.h"

#include <climits>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#endif

#ifdef _WIN32

// Trailing separators are stripped down to three characters at the least, so a root such as "C:\"
// keeps its backslash.
std::string temporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    std::string utf8 = n > 0 && n <= MAX_PATH ? utf8FromWide(folder) : std::string(".");
    while (utf8.size() > 3 && (utf8.back() == '\\' || utf8.back() == '/')) utf8.pop_back();
    return utf8;
}

std::string computerName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
    return utf8FromWide(name);
}

void endAbruptly() {
    TerminateProcess(GetCurrentProcess(), 9);
    _exit(9);
}

std::string fullPath(const std::string& path) {
    wchar_t* full = _wfullpath(nullptr, wideFromUtf8(path).c_str(), 0);
    if (!full) return path;
    const std::string utf8 = utf8FromWide(full);
    free(full);
    return utf8;
}

#else

std::string temporaryFolder() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string computerName() {
    // The last byte is never offered to gethostname, so a cut-off name still ends in zero.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
    return buffer;
}

void endAbruptly() {
    // SIGKILL cannot be caught, so no exit handler runs and no buffered output is flushed.
    raise(SIGKILL);
    _exit(137);
}

std::string fullPath(const std::string& path) {
    char* full = realpath(path.c_str(), nullptr);
    const std::string result = full ? full : path;
    free(full);
    return result;
}

#endif
