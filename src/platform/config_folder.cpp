/*
 * Works out the path of keys.ini and, for a desktop start, makes sure its folder exists.
 * keyFilePath runs the steps: desktopFolder picks the folder, makeConfigFolder creates and checks
 * it, and failure of either ends in a message and an empty path. The Windows and POSIX branches
 * define the same helper names, so keyFilePath is written once for both; a name it uses must exist
 * in each branch.
 */
#include "platform/config_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

#include "platform/windows_text.h"
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

#ifndef _WIN32
// Without HOME (a stripped-down session), the home folder the system knows.
const char* homeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    // The string lies in getpwuid's static record, which a later call may overwrite; configFolder
    // copies it at once.
    return user ? user->pw_dir : nullptr;
}
#endif

}  // namespace

std::string configFolder(const char* xdgConfigHome, const char* home) {
    if (isAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/vexhollow";
    if (isAbsolute(home)) return std::string(home) + "/.config/vexhollow";
    return "";
}

#ifdef _WIN32

namespace {

// The roaming application data folder (C:\Users\NAME\AppData\Roaming), in UTF-8.
std::string appDataFolder() {
    PWSTR known = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &known) == S_OK)
        folder = utf8FromWide(known);
    CoTaskMemFree(known);
    // Still empty when the lookup failed: APPDATA is the second source, and without it the empty
    // result tells desktopFolder there is no place.
    if (folder.empty()) {
        const wchar_t* fromEnvironment = _wgetenv(L"APPDATA");
        if (fromEnvironment) folder = utf8FromWide(fromEnvironment);
    }
    return folder;
}

}  // namespace

bool makeConfigFolder(const std::string& folder, std::string* why) {
    const std::wstring wide = wideFromUtf8(folder);
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *why = "cannot make it (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // A plain file of that name also gives ERROR_ALREADY_EXISTS, so the attributes decide.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = "not a folder";
        return false;
    }
    return true;
}

namespace {
// Where --desktop keeps keys.ini, and how a message names it when it cannot be had.
constexpr const char* kDesktopFolderShown = "%APPDATA%\\vexhollow";
constexpr const char* kNoDesktopFolder = "no application data folder";
constexpr const char* kSeparator = "\\";
std::string desktopFolder() {
    const std::string appData = appDataFolder();
    return appData.empty() ? "" : appData + "\\vexhollow";
}
}  // namespace

#else

bool makeConfigFolder(const std::string& folder, std::string* why) {
    // Each missing folder on the way, from the top down.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // For "/a/b/c" the parts are "/a", "/a/b" and, once find returns npos, the whole path. The
        // search starts at 1 because the leading slash would give an empty part, which mkdir
        // refuses.
        const std::string part = folder.substr(0, slash);
        struct stat st;
        if (stat(part.c_str(), &st) != 0) {
            // EEXIST is accepted because another process may make the folder between stat and
            // mkdir.
            if (errno != ENOENT || (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)) {
                *why = part + ": " + strerror(errno);
                return false;
            }
        }
        if (slash == std::string::npos) break;
    }
    // A link to a folder of one's own is fine (dotfiles kept elsewhere); a
    // folder someone else owns is not the place for this user's keys.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        *why = strerror(errno);
        return false;
    }
    // The loop passes over whatever already exists, so a plain file at the end of the path is
    // caught only here.
    if (!S_ISDIR(st.st_mode)) {
        *why = "not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *why = "it belongs to another user";
        return false;
    }
    return true;
}

namespace {
constexpr const char* kDesktopFolderShown = "~/.config/vexhollow";
constexpr const char* kNoDesktopFolder = "no home folder";
constexpr const char* kSeparator = "/";
std::string desktopFolder() { return configFolder(getenv("XDG_CONFIG_HOME"), homeFolder()); }
}  // namespace

#endif

std::string keyFilePath(bool fromDesktop) {
    if (!fromDesktop) return "keys.ini";
    const std::string folder = desktopFolder();
    // This reason stands when the folder is empty, since makeConfigFolder is then not called;
    // otherwise that call replaces it on failure.
    std::string why = kNoDesktopFolder;
    if (!folder.empty() && makeConfigFolder(folder, &why)) return folder + kSeparator + "keys.ini";
    fprintf(stderr, "vexhollow: cannot use the folder %s for keys.ini (%s); the built-in keys are used\n",
            folder.empty() ? kDesktopFolderShown : folder.c_str(), why.c_str());
    return "";
}
