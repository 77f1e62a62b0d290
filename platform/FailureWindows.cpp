#include "platform/FailureWindows.h"

#include "platform/PathsWindows.h"

#include <cwctype>

namespace quorvale {
namespace {

// The marks that close a sentence in the scripts that Windows is written in.
bool EndsASentence(wchar_t character) {
    switch (character) {
    case L'.':
    case L'\u0589': // Armenian
    case L'\u06D4': // Arabic, Urdu
    case L'\u0964': // Devanagari, Bengali and the other Indic scripts
    case L'\u0965':
    case L'\u0F0D': // Tibetan
    case L'\u104B': // Myanmar
    case L'\u1362': // Ethiopic
    case L'\u17D4': // Khmer
    case L'\u3002': // Chinese, Japanese
    case L'\uFF0E': // full-width
    case L'\uFF61': // half-width
        return true;
    default:
        return false;
    }
}

bool IsSpace(wchar_t character) {
    return std::iswspace(static_cast<wint_t>(character)) != 0 || character == L'\u3000' ||
           character == L'\u00A0';
}

bool IsDigit(wchar_t character) {
    return character >= L'0' && character <= L'9';
}

// The system's text with FormatMessageW's escapes and inserts replaced: "%1" by `name`, the other
// inserts ("%2", "%3!s!") by nothing, "%n" and "%t" by a space, and "%0" ending the text.
std::wstring FillInserts(const std::wstring& text, const std::wstring& name) {
    std::wstring filled;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != L'%' || at + 1 == text.size()) {
            filled += text[at++];
            continue;
        }
        const wchar_t escaped = text[at + 1];
        at += 2;
        if (escaped == L'0')
            break;
        if (escaped == L'n' || escaped == L't') {
            filled += L' ';
            continue;
        }
        if (!IsDigit(escaped)) {
            if (escaped != L'r') // "%%", "%.", "%!" stand for the character itself
                filled += escaped;
            continue;
        }
        std::size_t number = static_cast<std::size_t>(escaped - L'0');
        for (; at < text.size() && IsDigit(text[at]); ++at)
            number = number * 10 + static_cast<std::size_t>(text[at] - L'0');
        if (at < text.size() && text[at] == L'!') { // a printf format: "%1!s!"
            const std::size_t closing = text.find(L'!', at + 1);
            at = closing == std::wstring::npos ? text.size() : closing + 1;
        }
        if (number == 1)
            filled += name;
    }
    return filled;
}

// Whether a failure numbered `number` is the medium's rather than a file's: a full disk, a
// failing device.
bool IsTheMediums(int number) {
    return number == kDiskFull || number == kDeviceIoError;
}

} // namespace

std::string AsReason(const std::wstring& text, const std::string& name) {
    const std::wstring filled = FillInserts(text, Widen(name));
    std::wstring reason;
    for (const wchar_t character : filled) {
        if (!IsSpace(character))
            reason += character;
        else if (!reason.empty() && reason.back() != L' ')
            reason += L' ';
    }
    while (!reason.empty() && (reason.back() == L' ' || EndsASentence(reason.back())))
        reason.pop_back();
    return Narrow(reason);
}

std::string SystemWording(DWORD error, const std::string& name) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    const std::string reason = AsReason(text, name);
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

Failure FailureOn(DWORD error, const std::string& name, const std::string& outcome) {
    const std::string wording = SystemWording(error, name);
    Failure failure = IsHeld(error) ? Failure(kPermissionDenied, wording + ": \"" + name + "\"")
                                    : Failure(NumberForError(error), wording);
    if (!outcome.empty())
        failure.addOutcome(outcome);
    if (!outcome.empty() || !IsTheMediums(failure.number()))
        failure.setFile(name);
    return failure;
}

void RaiseOn(DWORD error, const std::string& name, const std::string& outcome) {
    throw FailureOn(error, name, outcome);
}

void RaiseCopyFailure(DWORD error, const std::wstring& source, const std::wstring& target,
                      const std::string& name) {
    try {
        const bool sourceFolder = IsFolder(ContainingFolder(source));
        if (sourceFolder && AttributesOf(source) == INVALID_FILE_ATTRIBUTES &&
            IsNotFound(::GetLastError()))
            Raise(kFileNotFound, error);
        if (!sourceFolder || !IsFolder(ContainingFolder(target)))
            Raise(kPathNotFound, error);
        RaiseOn(error, name);
    } catch (Failure& failure) {
        failure.setFile(name);
        throw;
    }
}

} // namespace quorvale
