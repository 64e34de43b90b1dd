#include "apps/kestoedit/DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "platform/rtl/SafeFile.h"

namespace kesto::kestoedit {

namespace {

// Length of the UTF-8 sequence a lead byte starts (0 for a continuation byte).
size_t SequenceLength(uint8_t Lead) {
    if (Lead < 0x80) return 1;
    if ((Lead & 0xE0) == 0xC0) return 2;
    if ((Lead & 0xF0) == 0xE0) return 3;
    if ((Lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Whether the rest of Stream is well-formed UTF-8, read a piece at a time: a sequence cut
// by the end of a piece is carried over to the next one.
bool RestIsUtf8(TStream* Stream) {
    std::vector<uint8_t> Buffer;
    uint8_t Piece[65536];
    for (;;) {
        const int64_t n = Stream->Read(Piece, sizeof Piece);
        if (n <= 0) break;
        Buffer.insert(Buffer.end(), Piece, Piece + n);
        // Keep back an incomplete sequence at the end.
        size_t Whole = Buffer.size();
        for (size_t Back = 1; Back <= 3 && Back <= Buffer.size(); ++Back) {
            const size_t i = Buffer.size() - Back;
            const size_t Len = SequenceLength(Buffer[i]);
            if (Len == 0) continue;
            if (i + Len > Buffer.size()) Whole = i;
            break;
        }
        if (!IsValidUtf8(Buffer.data(), Whole)) return false;
        Buffer.erase(Buffer.begin(), Buffer.begin() + std::ptrdiff_t(Whole));
    }
    return IsValidUtf8(Buffer.data(), Buffer.size());
}

// Bytes read from the start of a file to recognise UTF-16 without a mark.
constexpr size_t Utf16Sample = 65536;

const char16_t* BreakChars(TKestoLineBreak B) {
    switch (B) {
        case kbCRLF:
            return u"\r\n";
        case kbLFCR:
            return u"\n\r";
        case kbCR:
            return u"\r";
        case kbLF:
            return u"\n";
    }
    return u"";
}

String SystemReason(int Err) {
    return Utf8ToString(std::strerror(Err));
}

// Writes all of Bytes to Fd; false (with errno set) when the system refuses part of it.
bool WriteAll(int Fd, const uint8_t* Bytes, size_t Count) {
    while (Count > 0) {
        const ssize_t n = ::write(Fd, Bytes, Count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        Bytes += n;
        Count -= size_t(n);
    }
    return true;
}

// Creates a new hidden file beside Path (".name.XXXXXXXX~", readable by the owner only, as
// the content may be private) and returns its descriptor; its name goes to Name.
int CreateBeside(const std::string& Path, std::string& Name) {
    const size_t Slash = Path.rfind('/');
    const std::string Dir = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
    const std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    std::random_device Random;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        char Suffix[16];
        std::snprintf(Suffix, sizeof Suffix, ".%08x~", static_cast<unsigned>(Random()));
        Name = Dir + "." + Base + Suffix;
        const int Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies the file at Path to a new backup beside it, on the disk before it returns, and
// returns the backup's name.
std::string CopyToBackup(const String& FileName, const std::string& Path) {
    const int In = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0)
        throw EFOpenError(
            FormatMsg(u"Cannot open file \"%s\". %s", {FileName, SystemReason(errno)}));
    std::string Backup;
    const int Out = CreateBeside(Path, Backup);
    bool Ok = Out >= 0;
    int Err = errno;
    uint8_t Piece[65536];
    while (Ok) {
        const ssize_t n = ::read(In, Piece, sizeof Piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Ok = n == 0;
            Err = errno;
            break;
        }
        Ok = WriteAll(Out, Piece, size_t(n));
        Err = errno;
    }
    if (Ok && ::fsync(Out) != 0) {
        Ok = false;
        Err = errno;
    }
    ::close(In);
    if (Out >= 0) ::close(Out);
    if (!Ok) {
        if (Out >= 0) ::unlink(Backup.c_str());
        throw EFCreateError(FormatMsg(u"Cannot make a backup copy of \"%s\" before writing it. %s",
                                      {FileName, SystemReason(Err)}));
    }
    return Backup;
}

// Overwrites the file at Path with Bytes, keeping its inode and with it every hard link,
// its owner and its mode. A backup copy is made first and removed once the new content is
// on the disk.
void WriteInPlace(const String& FileName, const std::string& Path,
                  const std::vector<uint8_t>& Bytes) {
    const std::string Backup = CopyToBackup(FileName, Path);
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0) {
        const int Err = errno;
        ::unlink(Backup.c_str());  // nothing was touched
        throw EFCreateError(
            FormatMsg(u"Cannot create file \"%s\". %s", {FileName, SystemReason(Err)}));
    }
    // Written over the old bytes, then cut to length: the file is never empty on the way.
    bool Ok = WriteAll(Fd, Bytes.data(), Bytes.size()) &&
              ::ftruncate(Fd, off_t(Bytes.size())) == 0 && ::fsync(Fd) == 0;
    int Err = errno;
    if (::close(Fd) != 0 && Ok) {
        Ok = false;
        Err = errno;
    }
    if (!Ok)
        throw EWriteError(
            FormatMsg(u"Cannot write file \"%s\". %s. Its previous content is kept in \"%s\".",
                      {FileName, SystemReason(Err), Utf8ToString(Backup)}));
    ::unlink(Backup.c_str());
}

}  // namespace

const char16_t* LineBreakName(TKestoLineBreak B) {
    switch (B) {
        case kbCRLF: return u"CR LF";
        case kbLFCR: return u"LF CR";
        case kbCR: return u"CR";
        case kbLF: return u"LF";
    }
    return u"";
}

TDocumentFormat DetectFormat(TStream* Stream) {
    const int64_t Start = Stream->Position();
    uint8_t Head[4] = {};
    const int64_t Got = Stream->Read(Head, sizeof Head);
    TDocumentFormat F;
    TEncoding* Marked = nullptr;
    const size_t Mark = TEncoding::GetBufferEncoding(Head, size_t(Got > 0 ? Got : 0), Marked);
    if (Mark > 0) {
        F.Encoding = Marked;
        F.ByteOrderMark = true;
    } else {
        // The library's own detection takes every text without a mark for the 8-bit code
        // page; UTF-16 and UTF-8 are recognised here.
        Stream->SetPosition(Start);
        std::vector<uint8_t> Sample(Utf16Sample);
        Sample.resize(
            size_t(std::max<int64_t>(0, Stream->Read(Sample.data(), int64_t(Sample.size())))));
        F.Encoding = LooksLikeUtf16(Sample.data(), Sample.size());
        if (!F.Encoding) {
            Stream->SetPosition(Start);
            F.Encoding = RestIsUtf8(Stream) ? TEncoding::UTF8() : TEncoding::Default();
        }
    }
    Stream->SetPosition(Start);
    return F;
}

TEncoding* LooksLikeUtf16(const uint8_t* Bytes, size_t Count) {
    const size_t Units = Count / 2;
    if (Units == 0) return nullptr;
    size_t LowFirst = 0, HighFirst = 0;
    for (size_t i = 0; i < Units; ++i) {
        const uint8_t a = Bytes[2 * i], b = Bytes[2 * i + 1];
        if (a != 0 && b == 0) ++LowFirst;
        if (a == 0 && b != 0) ++HighFirst;
    }
    if (LowFirst * 2 >= Units && HighFirst * 10 <= Units) return TEncoding::Unicode();
    if (HighFirst * 2 >= Units && LowFirst * 10 <= Units) return TEncoding::BigEndianUnicode();
    return nullptr;
}

namespace {

// Calls Found(Start, End, Break) for each paragraph of Text but the last, with the break
// that ends it; returns where the last paragraph starts.
template <typename F>
size_t ForEachBreak(StringView Text, F&& Found) {
    size_t Start = 0, i = 0;
    while (i < Text.size()) {
        const Char c = Text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        const Char Partner = c == u'\r' ? u'\n' : u'\r';
        const bool Pair = i + 1 < Text.size() && Text[i + 1] == Partner;
        Found(Start, i, c == u'\r' ? (Pair ? kbCRLF : kbCR) : (Pair ? kbLFCR : kbLF));
        i += Pair ? 2 : 1;
        Start = i;
    }
    return Start;
}

// Whether Text holds more than one kind of break, without copying its paragraphs.
bool HasMixedBreaks(StringView Text) {
    int First = -1;
    bool Mixed = false;
    ForEachBreak(Text, [&](size_t, size_t, TKestoLineBreak B) {
        if (First < 0) First = int(B);
        Mixed = Mixed || int(B) != First;
    });
    return Mixed;
}

}  // namespace

TFileBreaks TFileBreaks::Split(StringView Text) {
    TFileBreaks R;
    const size_t Last = ForEachBreak(Text, [&](size_t Start, size_t End, TKestoLineBreak B) {
        R.Paragraphs.emplace_back(Text.substr(Start, End - Start));
        R.Breaks.push_back(B);
    });
    R.Paragraphs.emplace_back(Text.substr(Last));
    return R;
}

std::array<int32_t, 4> TFileBreaks::Counts() const {
    std::array<int32_t, 4> C{};
    for (TKestoLineBreak B : Breaks) ++C[size_t(B)];
    return C;
}

bool TFileBreaks::Mixed() const {
    const auto C = Counts();
    return std::count_if(C.begin(), C.end(), [](int32_t n) { return n > 0; }) > 1;
}

String JoinKeepingBreaks(const std::vector<String>& Now, const TFileBreaks& Was,
                         TKestoLineBreak Default) {
    const size_t n = Now.size(), m = Was.Paragraphs.size();
    size_t Prefix = 0;
    while (Prefix < n && Prefix < m && Now[Prefix] == Was.Paragraphs[Prefix]) ++Prefix;
    size_t Suffix = 0;
    while (Suffix < n - Prefix && Suffix < m - Prefix &&
           Now[n - 1 - Suffix] == Was.Paragraphs[m - 1 - Suffix])
        ++Suffix;
    String Out;
    for (size_t i = 0; i < n; ++i) {
        Out += Now[i];
        if (i + 1 == n) break;
        TKestoLineBreak B = Default;
        // The break after a paragraph kept at the start, or before one kept at the end.
        const size_t Before = i + 1 + m - n;  // the file's paragraph that Now[i + 1] would be
        if (i < Prefix && i < Was.Breaks.size()) {
            B = Was.Breaks[i];
        } else if (i + 1 >= n - Suffix && Before >= 1 && Before <= Was.Breaks.size()) {
            B = Was.Breaks[Before - 1];
        }
        Out += BreakChars(B);
    }
    return Out;
}

int64_t FirstUnwritable(StringView Text, const TEncoding* Encoding) {
    // UTF-8 and UTF-16 write every character.
    if (!Encoding->IsSingleByte()) return -1;
    std::vector<uint8_t> Bytes;
    Encoding->Encode(Text, Bytes);
    String Back;
    Encoding->Decode(Bytes.data(), Bytes.size(), Back);
    const size_t Common = std::min(Back.size(), Text.size());
    for (size_t i = 0; i < Common; ++i)
        if (Back[i] != Text[i]) return int64_t(i);
    return Back.size() == Text.size() ? -1 : int64_t(Common);
}

void WriteFileBytes(const String& FileName, const std::vector<uint8_t>& Bytes) {
    const std::string Path = FileNameToNative(FileName);
    struct stat St;
    if (::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_nlink > 1) {
        WriteInPlace(FileName, Path, Bytes);
        return;
    }
    SafeSaveToFile(FileName, [&](TStream* Stream) {
        Stream->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    });
}

void CheckReadable(const String& FileName) {
    // A folder opens like a file here but cannot be read: say so instead of showing nothing.
    std::error_code Ignored;
    if (std::filesystem::is_directory(std::filesystem::path(StringToUtf8(FileName)), Ignored))
        throw EFOpenError(FormatMsg(u"Cannot open file \"%s\". %s", {FileName, Utf8ToString(std::strerror(EISDIR))}));
    TFileStream Probe(FileName, fmOpenRead);
}

namespace {

// The file's text as the control read it (up to a NUL that stopped it), split at its breaks
// when they are mixed; else nothing.
TFileBreaks ReadMixedBreaks(TStream* File, const TDocumentFormat& F, bool StopAtNul) {
    File->SetPosition(0);
    std::vector<uint8_t> Bytes(size_t(File->Size()));
    Bytes.resize(size_t(std::max<int64_t>(0, File->Read(Bytes.data(), int64_t(Bytes.size())))));
    const size_t Mark = F.ByteOrderMark ? F.Encoding->GetPreamble().size() : 0;
    String Text;
    if (Bytes.size() > Mark) F.Encoding->Decode(Bytes.data() + Mark, Bytes.size() - Mark, Text);
    if (StopAtNul) Text.resize(std::min(Text.size(), Text.find(u'\0')));
    return HasMixedBreaks(Text) ? TFileBreaks::Split(Text) : TFileBreaks{};
}

}  // namespace

TDocumentFormat LoadDocument(TKestoMemo* Memo, const String& FileName, TFileBreaks* Breaks) {
    CheckReadable(FileName);
    TFileStream File(FileName, fmOpenRead);
    const TDocumentFormat F = DetectFormat(&File);
    Memo->SetOptions(Memo->Options() + TKestoMemoOptions{ksoAutoLineBreak});
    TStrings* Lines = Memo->Lines();
    Lines->SetWriteBOM(F.ByteOrderMark);
    // With a mark the view finds the encoding from it and steps over it.
    Lines->LoadFromStream(&File, F.ByteOrderMark ? nullptr : F.Encoding);
    // A text without any break keeps the break of this system for the lines added later.
    if (Memo->ParagraphCount() == 1) Memo->SetLineBreak(kbLF);
    Memo->SetModified(false);
    if (Breaks) {
        *Breaks = {};
        // Two breaks at least before they can differ.
        if (Memo->ParagraphCount() > 2)
            *Breaks = ReadMixedBreaks(&File, F, Memo->NullReplacement() == 0);
    }
    return F;
}

void SaveDocument(TKestoMemo* Memo, const String& FileName, TFileBreaks* KeepBreaks) {
    std::vector<uint8_t> Bytes;
    String Joined;
    if (KeepBreaks) {
        std::vector<String> Now(size_t(Memo->ParagraphCount()));
        for (int32_t i = 0; i < Memo->ParagraphCount(); ++i) Now[size_t(i)] = Memo->ParsArray(i);
        TEncoding* E = Memo->Encoding() ? Memo->Encoding() : TEncoding::Default();
        if (Memo->Lines()->WriteBOM()) Bytes = E->GetPreamble();
        Joined = JoinKeepingBreaks(Now, *KeepBreaks, Memo->LineBreak());
        E->Encode(Joined, Bytes);
    } else {
        TMemoryStream Text;
        Memo->Lines()->SaveToStream(&Text);
        const auto* Data = static_cast<const uint8_t*>(Text.Memory());
        Bytes.assign(Data, Data + Text.Size());
    }
    WriteFileBytes(FileName, Bytes);
    // The file now holds these breaks: the next save keeps them from here.
    if (KeepBreaks) *KeepBreaks = TFileBreaks::Split(Joined);
    Memo->SetModified(false);
}

void NewDocument(TKestoMemo* Memo) {
    Memo->Clear();
    Memo->SetEncoding(TEncoding::UTF8());
    Memo->Lines()->SetWriteBOM(false);
    Memo->SetLineBreak(kbLF);
    Memo->SetModified(false);
}

namespace {

// The number after the first of Keys in Line that stands at the start or after a blank or
// colon (so "nots=" is not "ts="); 0 when there is none.
int32_t NumberAfter(const std::string& Line, std::initializer_list<const char*> Keys) {
    for (const char* Key : Keys) {
        for (size_t At = Line.find(Key); At != std::string::npos; At = Line.find(Key, At + 1)) {
            if (At > 0 && Line[At - 1] != ' ' && Line[At - 1] != ':' && Line[At - 1] != '\t')
                continue;
            size_t i = At + std::strlen(Key);
            while (i < Line.size() && Line[i] == ' ') ++i;
            int32_t n = 0;
            size_t Digits = 0;
            for (; i < Line.size() && Line[i] >= '0' && Line[i] <= '9' && Digits < 3; ++i, ++Digits)
                n = n * 10 + (Line[i] - '0');
            if (Digits > 0) return n;
        }
    }
    return 0;
}

// Whether Line holds Marker at its start or after a blank, as vim looks for its modelines.
bool HasMarker(const std::string& Line, const char* Marker) {
    for (size_t At = Line.find(Marker); At != std::string::npos; At = Line.find(Marker, At + 1))
        if (At == 0 || Line[At - 1] == ' ' || Line[At - 1] == '\t') return true;
    return false;
}

int32_t ModelineTabWidth(const std::string& Line) {
    int32_t n = NumberAfter(Line, {"tab-width:"});
    if (n == 0 && (HasMarker(Line, "vim:") || HasMarker(Line, "vi:") || HasMarker(Line, "ex:")))
        n = NumberAfter(Line, {"ts=", "tabstop="});
    return n;
}

}  // namespace

int32_t StatedTabWidth(const TKestoMemo* Memo) {
    constexpr int32_t Lines = 5;
    constexpr size_t LongestModeline = 1000;
    const int32_t Count = Memo->ParagraphCount();
    for (int32_t i = 0; i < Count; ++i) {
        if (i == Lines && Count - Lines > i) i = Count - Lines;
        const String Par = Memo->ParsArray(i);
        if (Par.size() > LongestModeline) continue;
        const int32_t n = ModelineTabWidth(StringToUtf8(Par));
        if (n >= 1 && n <= 32) return n;
    }
    return 0;
}

String FormatDescription(const TKestoMemo* Memo) {
    TEncoding* E = Memo->Encoding();
    String S = E ? E->EncodingName() : String(u"UTF-8");
    if (Memo->Lines()->WriteBOM() && E && !E->GetPreamble().empty()) S += u" with BOM";
    S += u", ";
    S += LineBreakName(Memo->LineBreak());
    return S;
}

}  // namespace kesto::kestoedit
