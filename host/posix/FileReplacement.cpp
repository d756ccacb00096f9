#include "host/posix/FileReplacement.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "host/posix/EnvironmentVariables.h"
#include "host/posix/SignalsHeld.h"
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

// The extended attributes of the file standing, the ACL among them
// (system.posix_acl_access), given to the new one, but for its security label. They are copied as they
// are, rather than through libacl, which allocates and so has no place in a
// signal's handler. False when one could not be given.
bool TakeOverExtendedAttributes(int descriptor, const char* name) {
#if !defined(__linux__)
    (void)descriptor, (void)name;
    return true;  // a file system with no extended attributes, as a browser's
#else
    char names[4096];
    const ssize_t length = ::llistxattr(name, names, sizeof names);
    if (length < 0) return errno == ENOTSUP || errno == ENODATA;
    bool all = true;
    char value[4096];
    for (ssize_t at = 0; at < length;) {
        const char* key = names + at;
        std::size_t keyLength = 0;
        while (at + ssize_t(keyLength) < length && key[keyLength]) ++keyLength;
        at += ssize_t(keyLength) + 1;
        // A security label is the policy's to give, as to any new file.
        if (std::string_view(key, keyLength).starts_with("security.")) continue;
        const ssize_t size = ::lgetxattr(name, key, value, sizeof value);
        if (size < 0 || ::fsetxattr(descriptor, key, value, std::size_t(size), 0) != 0) all = false;
    }
    return all;
#endif
}

// Gives the new file the mode (less any set-id bit: the contents are new),
// owner, group and extended attributes of the regular file standing, as far
// as the process may; a group it may not give is let go. False when a rename
// would still lose something.
bool TakeOverAttributes(int descriptor, const char* name, const Standing& standing) {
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
    // After the mode: an ACL's mask is the group's bits of the mode.
    if (!TakeOverExtendedAttributes(descriptor, name)) keeps = false;
    return keeps;
}

// Writes `contents` over the regular file that stood under `name`, in place,
// holding a lock on it meanwhile: its room taken first where the file system
// can (a full disk then changes nothing), from its start, cut to the new
// length, flushed. 0, or the error number; EBUSY when something else stands
// there by now.
int OverwriteInPlace(const char* name, const Standing& standing, std::string_view contents) {
    // O_NOFOLLOW and the same inode as seen: never through a link planted since.
    const int descriptor = ::open(name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    struct stat now {};
    int error = 0;
    if (::fcntl(descriptor, F_SETLKW, &whole) != 0)
        error = errno;
    else if (::fstat(descriptor, &now) != 0)
        error = errno;
    else if (!S_ISREG(now.st_mode) || now.st_dev != standing.status.st_dev || now.st_ino != standing.status.st_ino)
        error = EBUSY;
    else if (const int reserved = Reserve(descriptor, contents.size()); reserved != 0)
        error = reserved;
    else if (::lseek(descriptor, 0, SEEK_SET) != 0 || !WriteAll(descriptor, contents) ||
             ::ftruncate(descriptor, off_t(contents.size())) != 0 || ::fsync(descriptor) != 0)
        error = errno;
    // Closing lets the lock go.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    return error;
}

// Makes the rename itself last. The file is already complete under its
// name, so a directory that cannot be synced (some file systems refuse) is
// no reason to call the file failed.
void SyncDirectory() {
    if (int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

void RemoveHidden(const ReplacementPlan& plan, UndoStep hiddenUndo) {
    SignalsHeld held;
    ::unlink(plan.temporaryName.c_str());
    ForgetUndo(hiddenUndo);
}

Replaced Failed(int error, int copy = -1) { return {Replaced::How::Failed, error, copy}; }

Replaced Rename(const ReplacementPlan& plan, int descriptor, UndoStep hiddenUndo) {
    int error = ::fsync(descriptor) == 0 ? 0 : errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error == 0) {
        SignalsHeld held;
        if (::rename(plan.temporaryName.c_str(), plan.name.c_str()) == 0) {
            ForgetUndo(hiddenUndo);
            SyncDirectory();
            return {Replaced::How::Renamed};
        }
        error = errno;
    }
    RemoveHidden(plan, hiddenUndo);
    return Failed(error);
}

}  // namespace

Standing WhatStands(const char* name) {
    Standing standing;
    if (::lstat(name, &standing.status) != 0) return standing;
    standing.exists = true;
    standing.regular = S_ISREG(standing.status.st_mode);
    return standing;
}

bool MayOverwrite(const char* name, const Standing& standing) {
    return standing.regular && ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

std::string TemporaryName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

std::string CopyPath(const std::string& directory, const std::string& name, std::string_view unique) {
    std::string letters(unique);
    if (letters.empty()) {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        for (int i = 0; i < 6; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
    }
    const std::size_t dot = name.rfind('.');
    const std::size_t suffix = dot == std::string::npos || dot == 0 ? 0 : name.size() - dot;
    const std::string separator = directory.ends_with('/') ? "" : "/";
    return directory + separator + name.substr(0, name.size() - suffix) + "-" + letters +
           name.substr(name.size() - suffix);
}

std::vector<std::string> CopyDirectories() {
    std::vector<std::string> directories;
    const char* chosen = Read(Variable::TmpDir);
    std::string own = chosen ? chosen : "";
    if (!own.empty()) directories.push_back(own);
    while (own.size() > 1 && own.ends_with('/')) own.pop_back();
    if (own != "/tmp") directories.push_back("/tmp");
    return directories;
}

int MakeCopy(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
}

int SaveCopyAs(const char* path, std::string_view contents) {
    const int descriptor = MakeCopy(path);
    return descriptor < 0 ? errno : FillCopy(descriptor, path, contents);
}

int FillCopy(int descriptor, const char* path, std::string_view contents) {
    int error = WriteAll(descriptor, contents) && ::fsync(descriptor) == 0 ? 0 : errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(path);
    return error;
}

bool RefusesRemovals() {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    int flags = 0;
    const bool refuses = ::ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
    ::close(directory);
    return refuses;
#else
    return false;
#endif
}

Replaced PutInPlace(const ReplacementPlan& plan, int descriptor, int whyNone, std::string_view contents,
                    UndoStep hiddenUndo) {
    const char* name = plan.name.c_str();
    const Standing standing = WhatStands(name);
    if (descriptor >= 0 && TakeOverAttributes(descriptor, name, standing)) return Rename(plan, descriptor, hiddenUndo);
    if (!MayOverwrite(name, standing)) {
        if (descriptor >= 0) return Rename(plan, descriptor, hiddenUndo);
        return Failed(whyNone);
    }
    // In place, with a copy saved first, so that a failure halfway loses
    // nothing; the copy goes once the file is whole.
    int copy = -1;
    int copyError = 0;
    for (std::size_t i = 0; i < plan.copies.size() && copy < 0; ++i)
        if ((copyError = SaveCopyAs(plan.copies[i].c_str(), contents)) == 0) copy = int(i);
    if (copy < 0) {
        // No copy to make it safe: rather the rename that loses a link than a
        // file that a failure could leave half written.
        if (descriptor >= 0) return Rename(plan, descriptor, hiddenUndo);
        return Failed(whyNone != 0 ? whyNone : copyError);
    }
    const int error = OverwriteInPlace(name, standing, contents);
    if (descriptor >= 0) {
        ::close(descriptor);
        RemoveHidden(plan, hiddenUndo);
    }
    if (error != 0) return Failed(error, copy);
    ::unlink(plan.copies[std::size_t(copy)].c_str());
    return {Replaced::How::Overwritten};
}

}  // namespace posix
