#pragma once

// The file of a copy's new contents, made beside the destination, and putting it in the
// destination's place. Windows builds only.

#include "platform/ApiWindows.h"
#include "platform/HandleWindows.h"

#include <string>

namespace quorvale {

// A fresh hidden file ".quorvale.XXXXXX" in the destination's folder, which the system deletes
// when its handle closes, also when the program is killed, unless it is kept just before it is
// moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool created() const { return file_.isOpen(); }
    DWORD error() const { return error_; }
    HANDLE handle() const { return file_.get(); }

    // Gives the file the new name `target`, of no file yet, through its own handle. False, with
    // the error in GetLastError, when it cannot.
    bool moveTo(const std::wstring& target);

    // Puts the file, complete and flushed, in the place of the existing `target`: ReplaceFileW
    // keeps what a plain overwrite keeps (the file's ACL, owner, attributes and streams). The old
    // file is renamed beside it for a moment and then removed, so that nothing else is ever made
    // in the folder (wine's ReplaceFileW makes a file of its own there without that). Gives 0 when
    // the file is in place, and otherwise the error of a replace refused with both files as they
    // were; raises on `name`, the destination as the caller gave it, where nothing else is left.
    DWORD replace(const std::wstring& target, const std::string& name);

    // Opens the file again after a refused replace, to be read and then deleted.
    bool reopen();

private:
    bool keep();
    bool deleteOnClose(bool remove);

    Handle file_;
    std::wstring path_;
    DWORD error_ = 0;
    bool kept_ = false;
};

} // namespace quorvale
