// Windows only: text between the game's UTF-8 and the system's wide characters.
#pragma once

#ifdef _WIN32
#include <string>

std::string utf8FromWide(const wchar_t* text);
std::wstring wideFromUtf8(const std::string& text);
#endif
