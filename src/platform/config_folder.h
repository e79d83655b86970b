// Where keys.ini lives. Started from a terminal, the game keeps it in the
// working folder. Started from the desktop entry (--desktop), whose working
// folder is the home folder, it keeps it in the game's folder under the XDG
// base directory rules: $XDG_CONFIG_HOME/vexhollow, or ~/.config/vexhollow when
// XDG_CONFIG_HOME is unset, empty or not an absolute path (the rules say to
// ignore it then).
#pragma once

#include <string>

// The game's configuration folder for these values of XDG_CONFIG_HOME and HOME
// (either may be null); empty when neither gives an absolute path.
std::string configFolder(const char* xdgConfigHome, const char* home);

// Makes the folder and whichever of its parents are missing, private to the
// user as the XDG rules ask (0700), then checks that it is a folder of the
// user's own. False, with *why in a few words, when it is not to be had.
bool makeConfigFolder(const std::string& folder, std::string* why);

// The key file for this start: "keys.ini" from a terminal; from the desktop
// entry, keys.ini in the configuration folder, made if need be. Empty, after
// one line on standard error, when that folder cannot be had: the built-in
// keys are then used and no file is written.
std::string keyFilePath(bool fromDesktop);
