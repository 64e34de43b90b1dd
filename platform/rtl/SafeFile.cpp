#include "platform/rtl/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace kesto {

namespace {

[[noreturn]] void CreateError(const String& FileName, int Err) {
    throw EFCreateError(
        FormatMsg(u"Cannot create file \"%s\". %s", {FileName, Utf8ToString(std::strerror(Err))}));
}

[[noreturn]] void WriteError(const String& FileName, int Err) {
    throw EWriteError(
        FormatMsg(u"Cannot write file \"%s\". %s", {FileName, Utf8ToString(std::strerror(Err))}));
}

// The file a save replaces: a symbolic link is followed to its target, so the link stays.
std::string ResolveTarget(const std::string& Path) {
    struct stat st;
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Path;
    char* real = ::realpath(Path.c_str(), nullptr);
    if (!real) return Path;  // a dangling link is replaced by the file
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

void SafeSaveToFile(const String& FileName, const std::function<void(TStream* Stream)>& Write) {
    const std::string target = ResolveTarget(FileNameToNative(FileName));
    if (target.empty()) CreateError(FileName, ENOENT);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) CreateError(FileName, EISDIR);

    size_t slash = target.rfind('/');
    std::string dir =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A hidden name beside the target, so the rename stays inside one file system. O_EXCL
    // with a fresh random suffix never opens someone else's file; 0666 lets the umask decide
    // the mode of a new file.
    std::random_device rd;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(rd()));
        temp = (slash == std::string::npos ? std::string() : dir + "/") + "." + base + suffix;
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) CreateError(FileName, errno);
    }
    if (fd < 0) CreateError(FileName, EEXIST);

    try {
        if (exists) {
            // The new file takes the place of the old one, so it takes its owner and mode
            // too; without the right to change the owner, the mode still follows.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep our own ownership */
            }
            if (::fchmod(fd, old.st_mode & 07777) != 0) { /* the umask's mode stays */
            }
        }
        {
            // A failed write names the file and the system's reason (a full disk, a quota).
            THandleStream stream(fd);
            try {
                Write(&stream);
                stream.Flush();
            } catch (const EWriteError&) {
                if (stream.LastWriteError() != 0) WriteError(FileName, stream.LastWriteError());
                throw;
            }
        }
        int closed = ::close(fd);
        const int closeError = errno;
        fd = -1;
        if (closed != 0) WriteError(FileName, closeError);
        if (::rename(temp.c_str(), target.c_str()) != 0) CreateError(FileName, errno);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }

    // Make the rename itself durable; a failure here no longer endangers either file.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace kesto
