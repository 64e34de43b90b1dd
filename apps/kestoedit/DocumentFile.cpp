#include "apps/kestoedit/DocumentFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

const char16_t* LineBreakName(TKestoLineBreak B) {
    switch (B) {
        case kbCRLF: return u"CR LF";
        case kbLFCR: return u"LF CR";
        case kbCR: return u"CR";
        case kbLF: return u"LF";
    }
    return u"";
}

}  // namespace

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
        Stream->SetPosition(Start);
        F.Encoding = RestIsUtf8(Stream) ? TEncoding::UTF8() : TEncoding::Default();
    }
    Stream->SetPosition(Start);
    return F;
}

void CheckReadable(const String& FileName) {
    // A folder opens like a file here but cannot be read: say so instead of showing nothing.
    std::error_code Ignored;
    if (std::filesystem::is_directory(std::filesystem::path(StringToUtf8(FileName)), Ignored))
        throw EFOpenError(FormatMsg(u"Cannot open file \"%s\". %s", {FileName, Utf8ToString(std::strerror(EISDIR))}));
    TFileStream Probe(FileName, fmOpenRead);
}

TDocumentFormat LoadDocument(TKestoMemo* Memo, const String& FileName) {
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
    return F;
}

void SaveDocument(TKestoMemo* Memo, const String& FileName) {
    Memo->Lines()->SaveToFile(FileName);
    Memo->SetModified(false);
}

void NewDocument(TKestoMemo* Memo) {
    Memo->Clear();
    Memo->SetEncoding(TEncoding::UTF8());
    Memo->Lines()->SetWriteBOM(false);
    Memo->SetLineBreak(kbLF);
    Memo->SetModified(false);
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
