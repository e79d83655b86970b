// The few C library calls that Windows spells differently or lacks, so the
// game's units keep one code path: on Linux this only includes the usual
// headers. Sockets are in platform/sockets.h.
#pragma once

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

// Files are written byte for byte alike on every system: keys.ini reads
// the same on Linux and Windows (whose editors take either line ending).
#ifndef O_BINARY
#define O_BINARY 0
#endif

#ifdef _WIN32
#include <cstdlib>

// Sets an environment variable for this process and the libraries it loads;
// like POSIX, overwrite 0 keeps a value that is already there.
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
// Windows has no symbolic links the game would meet at a key file's path.
inline int lstat(const char* path, struct stat* st) { return stat(path, st); }
#endif

// What ends a folder's name in a path.
#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// The folder for temporary files: $TMPDIR or /tmp; on Windows, the user's
// temporary folder. Never ends in a separator.
std::string temporaryFolder();

// This computer's name on the network; empty when it has none.
std::string computerName();

// Ends the program at once, as a machine that dies would: no clean-up, no
// goodbye to the other player.
[[noreturn]] void endAbruptly();

// The full path of an existing file, or the path as given when it cannot be had.
std::string fullPath(const std::string& path);
