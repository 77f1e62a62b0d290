#pragma once

// What a replaced file keeps, as a plain overwrite keeps it, and what a new file is given: owner
// and group, permission bits, extended attributes and the access ACL among them, inode flags. What
// this user may not give or the file system cannot keep is left out.

#include <sys/stat.h>

namespace quorvale {

// Gives the file `file` the replaced file's owner and group. False when this user may not give
// them (another user's file, a group this user is not in, an owner or group that a user namespace
// does not map, which it shows as the overflow id): a rename would then take the file from its
// owner, which a plain overwrite never does. A file system that keeps no owners (FAT) gives every
// file the same, so there is nothing to give. The owner comes before the permission bits, since
// changing it clears set-id bits.
bool KeepOwner(int file, const struct stat& replaced);

// Gives `file` the extended attributes of the open file `replaced`, its access ACL
// (system.posix_acl_access) among them, as far as this user may set them and the file system
// keeps them. An access ACL that the folder's default ACL gave the new file goes again when the
// replaced file had none.
void KeepAttributes(int file, int replaced);

// Gives `file`, before its bytes are written (copy on write can be changed only on an empty file),
// the inode flags of the open file `replaced` that its owner may set (chattr +d +A, on btrfs +C
// +c and the like), as far as the file system keeps them; what it refuses is left out.
void KeepInodeFlags(int file, int replaced);

// Gives `file` the permission bits of the replaced file.
void KeepPermissionBits(int file, const struct stat& replaced);

// A new file stays writable by its owner whatever the source's mode, so that a read-only game
// file never makes a backup that the next Save cannot replace.
void KeepWritableByOwner(int file);

} // namespace quorvale
