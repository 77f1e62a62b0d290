#pragma once

// The file of a copy's new contents, made beside the destination, and putting it in the
// destination's place. Windows builds only.

#include "platform/ApiWindows.h"
#include "platform/HandleWindows.h"

#include <string>

namespace quorvale {

// A fresh hidden file ".quorvale.XXXXXX" in the destination's folder. It is marked for deletion
// from its making until the instant it is moved into place, and again whenever that fails, so
// that the system removes it when its last holder lets go, also when the program is killed. A
// program that opens it in that instant without sharing its removal keeps it from being marked;
// it is then removed by its name if that program lets go within about a second. What such a
// program kept longer, or a copy killed in that instant left in the folder (".quorvale.XXXXXX"),
// the next copy into that folder removes, when no running copy keeps it: nothing goes on in the
// background. A running copy keeps a named system object for its file from before its making
// until it is gone, which goes with the process. The old file that a replace renames aside for
// its instant (".quorvale.XXXXXX~") no copy removes but its own: it may be the only copy of a
// file's old contents.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Whether the file is open: to be written, read and moved into place, or after a refused
    // replace at least to be read.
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
    // the file is in place, and otherwise the error of the refused replace, with the destination
    // whole under its name and this file still open where another program that holds it lets it
    // be read; the old file stays held until this file goes. Raises on `name`, the destination as
    // the caller gave it, in the one case where the old file cannot be put back under its name,
    // naming where it is kept.
    DWORD replace(const std::wstring& target, const std::string& name);

private:
    bool replaceOnce(const std::wstring& target, const std::wstring& backup);
    void release();
    void reclaim();

    // Declared first, so that it is let go of last.
    Handle guard_;
    Handle replaced_;
    Handle file_;
    std::wstring path_;
    DWORD error_ = 0;
    bool released_ = false;
};

} // namespace quorvale
