#pragma once

// Moving a copy's bytes from one open file to another.

#include <string>

namespace quorvale {

// Copies the source, open as `source`, from where it stands to its real end onto `destination`
// where it stands: the kernel moves the bytes where it can, and plain reads go on from where it
// stopped, since the size that a file system reports may be short of the contents (procfs reports
// 0, FUSE or network file systems may report a stale size). A write past the file-size limit fails
// like one on a full disk, since no SIGXFSZ ends a copy (see CopyUnderway); a call that makes no
// progress after a few tries is a device error.
void CopyContents(int source, int destination);

// Copies as CopyContents does, for a copy whose failures are named by the side they lie on: a
// failure to read the source is named by `sourceName`, a failure to write names no file. The
// kernel's copy cannot tell the two apart, so where it fails the rest is copied by plain reads
// and writes, which meet the failure again on its own side.
void CopyContents(int source, int destination, const std::string& sourceName);

} // namespace quorvale
