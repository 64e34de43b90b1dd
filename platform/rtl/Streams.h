// Byte streams: TStream, TMemoryStream, THandleStream, TFileStream.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/rtl/Component.h"

namespace kesto {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // May transfer fewer bytes than asked; returns the count transferred.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    // Raise EReadError / EWriteError on a short transfer.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    // Copies Count bytes (all that is left from position 0 when Count is 0).
    int64_t CopyFrom(TStream* Source, int64_t Count);

    // Component streaming in the platform's binary format (implemented with the filer).
    void WriteComponent(TComponent* Instance);
    TComponent* ReadComponent(TComponent* Instance);
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(fData.size()); }
    void SetSize(int64_t NewSize) override;

    void Clear();
    void* Memory() { return fData.data(); }
    const void* Memory() const { return fData.data(); }
    std::vector<uint8_t>& Bytes() { return fData; }
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName);

private:
    std::vector<uint8_t> fData;
    int64_t fPosition = 0;
};

// File modes: one of the open modes, or fmCreate (create or truncate). Sharing flags
// are accepted for source compatibility and ignored.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00
};

// A stream over an open file descriptor, which it does not close.
class THandleStream : public TStream {
public:
    explicit THandleStream(int Handle) : fHandle(Handle) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int Handle() const { return fHandle; }
    // Flushes to the operating system; raises EWriteError when that fails.
    void Flush();
    // The system's error number of the last write or flush that failed, 0 for none.
    int LastWriteError() const { return fLastWriteError; }

protected:
    int fHandle = -1;
    int fLastWriteError = 0;
};

// A named file, opened by the stream and closed with it.
class TFileStream : public THandleStream {
public:
    // Raises EFOpenError or EFCreateError naming the file and the system's reason.
    TFileStream(const String& FileName, uint16_t Mode);
    ~TFileStream() override;

    const String& FileName() const { return fFileName; }

private:
    String fFileName;
};

std::string FileNameToNative(const String& FileName);  // UTF-8 path
bool FileExists(const String& FileName);
bool DeleteFile(const String& FileName);

}  // namespace kesto
