/*
 * Builds the text of numbered failures and throws them. A description starts from the standard
 * words for its number and only grows at its end, so an outcome added after a paragraph would land
 * in that paragraph instead of beside the reason. FailureNumber reads the number back while a
 * failure is being handled.
 */
#include "platform/Failure.h"

namespace quorvale {

std::string StandardDescription(int number) {
    switch (number) {
    case kDeviceIoError:
        return "Device I/O error";
    case kFileNotFound:
        return "File not found";
    case kDiskFull:
        return "Disk full";
    case kPermissionDenied:
        return "Permission denied";
    case kPathFileAccessError:
        return "Path/File access error";
    case kPathNotFound:
        return "Path not found";
    default:
        return "Unexpected failure";
    }
}

Failure::Failure(int number, const std::string& cause)
    : number_(number)
    , description_(StandardDescription(number)) {
    // The comparison is exact: 70 with the cause "Permission denied" stays as it is, while any
    // difference, even in case, puts the cause in parentheses.
    if (!cause.empty() && cause != description_)
        description_ += " (" + cause + ")";
}

void Failure::addParagraph(const std::string& paragraph) {
    description_ += "\n\n" + paragraph;
}

void Failure::addOutcome(const std::string& outcome) {
    description_ += "; " + outcome;
}

std::string OldContentsBack() {
    return "the file keeps its old contents";
}

std::string OldContentsKeptIn(const std::string& keptCopy) {
    return "the file is damaged; its old contents are kept in \"" + keptCopy + "\"";
}

std::string OldContentsSetAsideIn(const std::string& keptCopy) {
    return "the file could not be put back under its name; its old contents are kept in \"" +
           keptCopy + "\"";
}

void RaiseSystemError(int number, const std::string& wording) {
    const bool selfExplaining = number == kPathNotFound || number == kFileNotFound;
    throw Failure(number, selfExplaining ? std::string() : wording);
}

int FailureNumber() noexcept {
    // Rethrowing a null exception_ptr is undefined, so the empty case returns first.
    const std::exception_ptr pending = std::current_exception();
    if (!pending)
        return 0;
    try {
        std::rethrow_exception(pending);
    } catch (const Failure& failure) {
        return failure.number();
    } catch (...) {
        // Other exceptions stop here, since one leaving a noexcept function would end the program.
        return 0;
    }
}

} // namespace quorvale
