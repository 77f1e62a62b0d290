#pragma once

// The files that a copy makes beside the file it writes: the file of the new contents, and the
// kept copy of the old contents of a file written in place. Each is anonymous where the file
// system offers that; elsewhere it has a hidden name, locked for as long as its copy runs, which
// the signals that end the program remove first, and the next copy into that folder removes once
// no copy holds it.

#include "platform/HandlePosix.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorvale {

// For the life of the object a copy is under way in this thread. The first such object installs
// the handler of every signal whose default is to end the program (all but KILL and STOP, which
// cannot be handled) and that the program does not ignore: a signal ignored stays ignored. The
// handler stays for the life of the program, so that a copy costs no system call for it: outside
// a copy it does what the signal did before. A signal that another thread of the program takes
// during a copy is handed on to the copying thread, which alone knows its temporary files; one
// copy is under way at a time. XFSZ ends no copy: a write past the file-size limit fails.
class CopyUnderway {
public:
    CopyUnderway();
    CopyUnderway(const CopyUnderway&) = delete;
    CopyUnderway& operator=(const CopyUnderway&) = delete;
    ~CopyUnderway();
};

// Holds back the ending signals in this thread for the life of the object, during a copy: while a
// temporary file has a name that the handler does not know yet, and while a file is written in
// place, so that a signal ends the program only once the file is whole again. They come when the
// object goes.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    ~EndingSignalsHeld();

private:
    sigset_t previous_;
};

// A file made in the folder `folder` with `mode` as the kernel gives it (less the creation mask,
// or through the folder's default ACL), during a copy (see CopyUnderway). It is anonymous where
// the file system offers that (O_TMPFILE), so that whatever ends the program, a SIGKILL or a power
// cut, leaves nothing. Elsewhere (FAT, most FUSE and network file systems) it has a hidden name,
// ".quorvale.XXXXXX", of fixed length, locked (flock) while it is this copy's. Before the first
// such file of a run is made in a folder, the files of that name there that no running copy holds,
// left by a program that was killed, are removed; nothing of any other name is touched. It
// disappears again unless it is put in place of a file or kept.
class TemporaryFile {
public:
    TemporaryFile(int folder, mode_t mode);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool made() const { return file_.isOpen(); }
    int get() const { return file_.get(); }

    // Puts the file in place of `name` in its folder, replacing what stands there. An anonymous
    // file has no way to replace a name, so it takes a hidden name first for the rename, with the
    // ending signals held between the two calls: only a SIGKILL or a crash between them leaves a
    // file behind. False, with errno, on failure.
    bool placeAs(const std::filesystem::path& name);

    // Gives the file a lasting name of its own in its folder, `prefix`, six letters and ".old",
    // and gives that name: a name that the removal of temporary files never touches, so that the
    // file stays after a crash. It is then no longer removed when the object goes. Empty, with
    // errno, when it cannot be named.
    std::string keep(const std::string& prefix);

    // Removes the file now, so that it takes no room from what follows.
    void remove();

private:
    static int Make(int folder, mode_t mode, std::string& name, int& mark);
    bool linkAs(const std::string& name) const;

    int folder_;
    int mark_ = -1;    // the handler's mark of the hidden name (see MarkPending)
    std::string name_; // the hidden name, empty while the file has none
    FileDescriptor file_;
    bool placed_ = false;
};

// Whether a failure to make a file in a folder says that this user may make none there (a folder
// that is not the player's to write, a file system that refuses it, a folder mounted read-only),
// rather than that the system has no more room, descriptors or memory for one.
bool FolderTakesNoNewFile(int error);

} // namespace quorvale
