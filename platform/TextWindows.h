#pragma once

// Text as the wide Windows functions take it. Windows builds only.

#include "platform/ApiWindows.h"
#include "platform/Failure.h"

#include <string>

namespace quorvale {

// The UTF-8 text as the UTF-16 that the wide Windows functions take.
inline std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length == 0 || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size,
                                             wide.data(), length) != length)
        throw Failure(kPathFileAccessError, "the name is not valid UTF-8");
    return wide;
}

// The UTF-16 text of a Windows function as UTF-8, the text of the rest of the program. Never fails
// on the text: a lone surrogate becomes U+FFFD.
inline std::string Narrow(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    const int written =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

// A path as Windows takes it: wide, with the backslash as its only separator.
inline std::wstring WidePath(const std::string& path) {
    std::wstring wide = Widen(path);
    for (wchar_t& character : wide)
        if (character == L'/')
            character = L'\\';
    return wide;
}

} // namespace quorvale
