/*
 * Converts zero-terminated text between UTF-8 and wide characters in two passes, one to measure
 * and one to fill.
 */
#include "platform/windows_text.h"

#ifdef _WIN32
#include <windows.h>

std::string utf8FromWide(const wchar_t* text) {
    // The count includes the terminator: "abc" gives 4, and 3 characters are kept. Empty text
    // gives 1, failure 0.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string out(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring wideFromUtf8(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1) return L"";
    std::wstring out(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    return out;
}
#endif
