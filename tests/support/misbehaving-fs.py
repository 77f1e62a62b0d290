#!/usr/bin/python3
"""A FUSE file system in memory that misbehaves as it is told, for the copies that meet a failing
FUSE or network file system. It holds one "uo.cfg" holding "old\\n" to begin with, and runs in the
foreground until it is unmounted. Files are opened with direct I/O, so that each write reaches it
and what it answers reaches the writer. Like many FUSE and network file systems it offers no
fallocate and no anonymous file (O_TMPFILE), and checks no permission: every user may use it. Each
file belongs to the user who made it.

Usage: misbehaving-fs.py [--writes whole|zero|short] [--capacity BYTES] [--chown refused]
                         MOUNTPOINT
  --writes whole    every write takes what it is given (the default)
  --writes zero     every write returns 0: a copy into it never moves on
  --writes short    every write takes at most 7 bytes and says so
  --capacity BYTES  the files together hold at most BYTES, as its free space tells; a write
                    past it fails with ENOSPC (by default it tells no size, as some do)
  --chown refused   no file may be given another owner or group (EPERM), as on a network share
"""

import argparse
import errno
import stat
import time

import fusepy


BLOCK = 4096


class Misbehaving(fusepy.Operations):
    def __init__(self, writes, capacity, chown):
        now = time.time()
        self.writes = writes
        self.capacity = capacity
        self.chown_refused = chown == 'refused'
        self.folder = {'st_mode': stat.S_IFDIR | 0o777, 'st_nlink': 2,
                       'st_atime': now, 'st_mtime': now, 'st_ctime': now}
        self.files = {}
        self.make('/uo.cfg', 0o666, 0, 0)
        self.files['/uo.cfg']['data'] = b'old\n'

    def make(self, path, mode, uid, gid):
        self.files[path] = {'mode': mode, 'data': b'', 'time': time.time(), 'uid': uid,
                            'gid': gid}

    def used(self):
        return sum(len(file['data']) for file in self.files.values())

    def store(self, file, data):
        """Gives `file` the bytes `data`, within the capacity."""
        if self.capacity is not None and \
                self.used() - len(file['data']) + len(data) > self.capacity:
            raise fusepy.FuseOSError(errno.ENOSPC)
        file['data'] = data

    def entry(self, path):
        if path not in self.files:
            raise fusepy.FuseOSError(errno.ENOENT)
        return self.files[path]

    def getattr(self, path, fh=None):
        if path == '/':
            return self.folder
        file = self.entry(path)
        return {'st_mode': stat.S_IFREG | file['mode'], 'st_nlink': 1,
                'st_size': len(file['data']), 'st_uid': file['uid'], 'st_gid': file['gid'],
                'st_atime': file['time'], 'st_mtime': file['time'], 'st_ctime': file['time']}

    def statfs(self, path):
        if self.capacity is None:
            return {}
        free = max(self.capacity - self.used(), 0) // BLOCK
        return {'f_bsize': BLOCK, 'f_frsize': BLOCK, 'f_blocks': self.capacity // BLOCK,
                'f_bfree': free, 'f_bavail': free, 'f_namemax': 255}

    def readdir(self, path, fh):
        return ['.', '..'] + [name[1:] for name in self.files]

    def create(self, path, mode, fi):
        uid, gid, _ = fusepy.fuse_get_context()
        self.make(path, stat.S_IMODE(mode), uid, gid)
        fi.direct_io = 1
        return 0

    def open(self, path, fi):
        self.entry(path)
        fi.direct_io = 1
        return 0

    def read(self, path, size, offset, fi):
        return self.entry(path)['data'][offset:offset + size]

    def write(self, path, data, offset, fi):
        if self.writes == 'zero':
            return 0
        if self.writes == 'short':
            data = data[:7]
        file = self.entry(path)
        old = file['data']
        self.store(file, old[:offset].ljust(offset, b'\0') + data + old[offset + len(data):])
        return len(data)

    def truncate(self, path, length, fh=None):
        file = self.entry(path)
        self.store(file, file['data'][:length].ljust(length, b'\0'))

    def unlink(self, path):
        self.entry(path)
        del self.files[path]

    def rename(self, old, new):
        self.files[new] = self.entry(old)
        del self.files[old]

    def chmod(self, path, mode):
        self.entry(path)['mode'] = stat.S_IMODE(mode)

    def chown(self, path, uid, gid):
        file = self.entry(path)
        if self.chown_refused:
            raise fusepy.FuseOSError(errno.EPERM)
        if uid != 0xFFFFFFFF:
            file['uid'] = uid
        if gid != 0xFFFFFFFF:
            file['gid'] = gid

    def utimens(self, path, times=None):
        self.entry(path)

    def flush(self, path, fi):
        return 0

    def release(self, path, fi):
        return 0

    def fsync(self, path, datasync, fi):
        return 0


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--writes', choices=['zero', 'short', 'whole'], default='whole')
    parser.add_argument('--capacity', type=int)
    parser.add_argument('--chown', choices=['refused', 'kept'], default='kept')
    parser.add_argument('mountpoint')
    arguments = parser.parse_args()
    fusepy.FUSE(Misbehaving(arguments.writes, arguments.capacity, arguments.chown),
                arguments.mountpoint, foreground=True, raw_fi=True, nothreads=True,
                allow_other=True)
