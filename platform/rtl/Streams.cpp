/*
 * Implements a stream over a growing byte array and streams over POSIX file descriptors, with
 * helpers common to both. Read and Write return the number of bytes moved, and ReadBuffer and
 * WriteBuffer turn a short count into an exception. Loading a memory stream from a file copies it
 * through a TFileStream, while saving goes through SafeSaveToFile, which calls back into
 * SaveToStream. Failed descriptor writes leave their system error in fLastWriteError, where the
 * safe save picks it up.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kesto {

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // A count of zero or less does nothing. After a short read the bytes that did arrive are
    // already consumed.
    if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError(rtlmsg::ReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError(rtlmsg::WriteError);
}

int64_t TStream::Size() {
    // The length is found by seeking to the end, so the old position is noted first and restored
    // afterwards.
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::SetSize(int64_t) { throw EStreamError(u"Stream does not support resizing"); }

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    // Zero means the whole source from its beginning; another count copies from where the source
    // stands.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    int64_t total = Count;
    // The extra byte keeps the buffer non-empty when the source is. A count of 100000 is copied as
    // 65537 and then 34463 bytes.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(Count, 1 << 16)) + 1);
    while (Count > 0) {
        int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(buf.size()));
        Source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        Count -= n;
    }
    return total;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    // Seek may leave the position beyond the end, where there is nothing to read.
    if (Count <= 0 || fPosition >= Size()) return 0;
    int64_t n = std::min(Count, Size() - fPosition);
    std::memcpy(Buffer, fData.data() + fPosition, static_cast<size_t>(n));
    fPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    int64_t end = fPosition + Count;
    if (end > Size()) {
        // Doubling the capacity keeps many small writes from copying the data each time: with
        // capacity 100, an end of 101 reserves 200.
        if (static_cast<size_t>(end) > fData.capacity()) fData.reserve(std::max<size_t>(end, fData.capacity() * 2));
        // A write beyond the end fills the gap with zeros: at position 10 of a 4-byte stream, 2
        // bytes make the size 12 and bytes 4 to 9 zero.
        fData.resize(static_cast<size_t>(end));
    }
    std::memcpy(fData.data() + fPosition, Buffer, static_cast<size_t>(Count));
    fPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? fPosition : Size();
    int64_t p = base + Offset;
    // Clamped at the start but not at the end; a later write there extends the data.
    fPosition = p < 0 ? 0 : p;
    return fPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    fData.resize(static_cast<size_t>(NewSize));
    if (fPosition > NewSize) fPosition = NewSize;
}

void TMemoryStream::Clear() {
    fData.clear();
    fData.shrink_to_fit();
    fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    // The source is read from its start, wherever it stood before.
    Stream->SetPosition(0);
    int64_t n = Stream->Size();
    fData.resize(static_cast<size_t>(n));
    if (n) Stream->ReadBuffer(fData.data(), n);
    fPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
    // Writes the whole contents whatever fPosition is, and does not move it.
    if (!fData.empty()) Stream->WriteBuffer(fData.data(), Size());
}

void TMemoryStream::LoadFromFile(const String& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TMemoryStream::SaveToFile(const String& FileName) {
    // Never truncates the old file first: a failed save leaves it as it was.
    SafeSaveToFile(FileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

std::string FileNameToNative(const String& FileName) { return StringToUtf8(FileName); }

bool FileExists(const String& FileName) {
    struct stat st;
    // A directory or device gives false; a symbolic link is judged by its target.
    return ::stat(FileNameToNative(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const String& FileName) { return ::unlink(FileNameToNative(FileName).c_str()) == 0; }

TFileStream::TFileStream(const String& FileName, uint16_t Mode) : THandleStream(-1), fFileName(FileName) {
    std::string path = FileNameToNative(FileName);
    if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
        fHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fHandle < 0)
            throw EFCreateError(FormatMsg(u"Cannot create file \"%s\". %s", {FileName, Utf8ToString(std::strerror(errno))}));
        return;
    }
    int flags = O_CLOEXEC;
    // The two low bits choose the access; a value not listed opens for reading.
    switch (Mode & 0x3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    fHandle = ::open(path.c_str(), flags);
    if (fHandle >= 0) {
        struct stat st;
        // The system lets a directory be opened for reading, so it is refused here. errno is set
        // after close, which could change it, and the throw below reports it.
        if (::fstat(fHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fHandle);
            fHandle = -1;
            errno = EISDIR;
        }
    }
    if (fHandle < 0)
        throw EFOpenError(FormatMsg(u"Cannot open file \"%s\". %s", {FileName, Utf8ToString(std::strerror(errno))}));
}

TFileStream::~TFileStream() {
    if (fHandle >= 0) ::close(fHandle);
}

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(Buffer);
    while (done < Count) {
        ssize_t n = ::read(fHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        // End of file and an error both stop the loop, and the caller sees the bytes read so far.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(Buffer);
    while (done < Count) {
        ssize_t n = ::write(fHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write returning 0 sets no errno, so EIO stands in as the reason.
            fLastWriteError = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

void THandleStream::SetSize(int64_t NewSize) {
    if (::ftruncate(fHandle, static_cast<off_t>(NewSize)) != 0) throw EStreamError(u"Cannot set the file size");
    // ftruncate does not move the file offset, so a position past the new end is pulled back.
    if (Position() > NewSize) SetPosition(NewSize);
}

void THandleStream::Flush() {
    // EINVAL and EROFS are what fsync reports for a descriptor that cannot be synced, such as a
    // pipe, and do not count as lost data.
    if (::fsync(fHandle) != 0 && errno != EINVAL && errno != EROFS) {
        fLastWriteError = errno;
        throw EWriteError(rtlmsg::WriteError);
    }
}

}  // namespace kesto
