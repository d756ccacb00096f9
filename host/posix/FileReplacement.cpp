#include "host/posix/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/WriteAll.h"

namespace posix {

namespace {

// The room for the new contents, taken before a byte of the old is touched,
// so that a full disk leaves the old file as it was. Where the file system
// cannot say, the write finds out.
int Reserve(int descriptor, std::size_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (size > 0 && ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && errno != EINTR)
        return errno;
#else
    (void)descriptor, (void)size;
#endif
    return 0;
}

}  // namespace

Standing WhatStands(const char* name) {
    Standing standing;
    if (::lstat(name, &standing.status) != 0) return standing;
    standing.exists = true;
    standing.regular = S_ISREG(standing.status.st_mode);
    return standing;
}

bool TakeOverAttributes(int descriptor, const Standing& standing) {
    if (!standing.regular) return true;
    const struct stat& old = standing.status;
    bool keeps = old.st_nlink <= 1;
    struct stat mine {};
    if (::fstat(descriptor, &mine) != 0) return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        if (mine.st_uid != old.st_uid)
            keeps = false;  // someone else's file: only they, or root, may give a file to them
        else if (::fchown(descriptor, uid_t(-1), old.st_gid) != 0) {
            // A group the user is not in: the file is theirs all the same.
        }
    }
    // After the owner: a change of owner clears the set-id bits, which are not kept anyway.
    if (::fchmod(descriptor, old.st_mode & 0777) != 0) keeps = false;
    return keeps;
}

bool MayOverwrite(const char* name, const Standing& standing) {
    return standing.regular && ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

int OverwriteInPlace(const char* name, const Standing& standing, std::string_view contents) {
    // O_NOFOLLOW and the same inode as seen: never through a link planted since.
    const int descriptor = ::open(name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno;
    struct stat now {};
    int error = 0;
    if (::fstat(descriptor, &now) != 0)
        error = errno;
    else if (!S_ISREG(now.st_mode) || now.st_dev != standing.status.st_dev || now.st_ino != standing.status.st_ino)
        error = EBUSY;
    else if (const int reserved = Reserve(descriptor, contents.size()); reserved != 0)
        error = reserved;
    else if (!WriteAll(descriptor, contents) || ::ftruncate(descriptor, off_t(contents.size())) != 0 ||
             ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace posix
