#pragma once

#include <exception>
#include <string>

namespace quorvale {

// The numbers of the failures that the platform services raise.
enum FailureCode : int {
    kDeviceIoError = 57,
    kFileNotFound = 53,
    kDiskFull = 61,
    kPermissionDenied = 70,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// A numbered failure raised by a platform service instead of an error result.
class Failure : public std::exception {
public:
    // `cause` is the system's own wording of what went wrong; it is attached to the standard
    // description of `number` when it adds something to it.
    explicit Failure(int number, const std::string& cause = {});

    int number() const noexcept { return number_; }
    // Adds a paragraph to the description, such as what else had failed before this failure.
    void addParagraph(const std::string& paragraph);
    // Adds what became of the file to the description, after its reason: "Disk full (No space left
    // on device); the file keeps its old contents".
    void addOutcome(const std::string& outcome);
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    // The file at fault, as the caller of the service named it (UTF-8), where the service knows
    // which one it was: for a copy, its source or its destination. Empty otherwise.
    const std::string& file() const noexcept { return file_; }
    void setFile(const std::string& file) { file_ = file; }

private:
    int number_;
    std::string description_;
    std::string file_;
};

// Raises failure `number` for a system error worded `wording` by the system. The wording is
// attached, except to 76 and 53, whose own descriptions say it all.
[[noreturn]] void RaiseSystemError(int number, const std::string& wording);

// What a write in place that failed left of the file: its old contents written back, or, where
// they could not be, a damaged file whose old contents are kept whole in the file `keptCopy` (as
// the player would find it), which stays.
std::string OldContentsBack();
std::string OldContentsKeptIn(const std::string& keptCopy);
// What a replace that renamed the old file aside and could not put it back left: no file under
// its name, and its old contents whole in the file `keptCopy`, which stays.
std::string OldContentsSetAsideIn(const std::string& keptCopy);

// The standard description of a failure number, such as "Path not found" for 76.
std::string StandardDescription(int number);

// The number of the failure being handled: inside a catch block it gives the number of the caught
// Failure; 0 when no Failure is being handled.
int FailureNumber() noexcept;

} // namespace quorvale
