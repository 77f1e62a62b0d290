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
    if (!cause.empty() && cause != description_)
        description_ += " (" + cause + ")";
}

void Failure::addParagraph(const std::string& paragraph) {
    description_ += "\n\n" + paragraph;
}

void RaiseSystemError(int number, const std::string& wording) {
    const bool selfExplaining = number == kPathNotFound || number == kFileNotFound;
    throw Failure(number, selfExplaining ? std::string() : wording);
}

int FailureNumber() noexcept {
    const std::exception_ptr pending = std::current_exception();
    if (!pending)
        return 0;
    try {
        std::rethrow_exception(pending);
    } catch (const Failure& failure) {
        return failure.number();
    } catch (...) {
        return 0;
    }
}

} // namespace quorvale
