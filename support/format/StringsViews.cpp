// The strings views Lines and Paragraphs, the encoded text import and export of their base,
// and the control base's own text interface that they use when no control overrides it.
#include "support/format/StringsViews.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rtl/Filer.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UpdateGuard.h"
#include "support/format/FormatControl.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/TextHelpers.h"

namespace kesto {

namespace {

// Moves whole texts between streams, string lists and the control's paragraphs, and lets
// paragraphs or display lines be read and edited by index. An edit by index places the caret,
// selects a range and then replaces or clears that selection, so it works through the control's
// own caret. Loading first settles the encoding, then hands the control UTF-16 LE or ASCII,
// through a converting stream or buffer where needed; saving takes the same path backwards. The
// line view lays out pending paragraphs before it relies on a line number, whereas the paragraph
// view reads the store directly.
constexpr const char16_t* kCRLF = u"\r\n";
// Bytes converted per piece between an encoded stream and the control's UTF-16 form.
constexpr size_t kPieceBytes = 65536;

constexpr int kCodePageUtf16LE = 1200;
constexpr int kCodePageUtf16BE = 1201;
constexpr int kCodePageAscii = 20127;
constexpr int kCodePageUtf8 = 65001;

// Encodings converted piece by piece: a piece boundary is always found between characters.
bool ConvertsInPieces(const TEncoding* E) {
    // UTF-16 LE is absent because loading and saving hand it to the control unconverted. Other
    // multi-byte code pages are absent because SafeCut has no rule for finding their character
    // boundaries, so they are converted whole.
    int cp = E->CodePage();
    return cp == kCodePageUtf8 || cp == kCodePageUtf16BE || E->IsSingleByte();
}

// Repeats the read because a stream may deliver less than asked before its end. A result below
// Count therefore means that the source is exhausted, which DecodeNextPiece relies on.
int64_t ReadFully(TStream* S, void* Dst, int64_t Count) {
    auto* p = static_cast<uint8_t*>(Dst);
    int64_t Done = 0;
    while (Done < Count) {
        int64_t n = S->Read(p + Done, Count - Done);
        if (n <= 0) break;
        Done += n;
    }
    return Done;
}

// Presents the rest of an encoded stream as UTF-16 LE bytes, converting a piece at a time,
// so a large file never sits in memory twice. Size is an upper bound (two bytes per source
// byte); the reader ends at the first short read, which is where the text ends.
class TksDecodingStream : public TStream {
public:
    // Counts from the source's current position, so the caller must have moved past any byte order
    // mark first. Neither pointer is owned.
    TksDecodingStream(TStream* Source, TEncoding* Encoding) : fSource(Source), fEncoding(Encoding) {
        fSourceLeft = std::max<int64_t>(0, Source->Size() - Source->Position());
        // A UTF-8 character of three bytes counts 6 here although it delivers only 2 bytes.
        fSize = fSourceLeft * 2;
    }

    // Fills the buffer across piece boundaries, so a short result means the end and not merely the
    // end of a piece. The position inside the piece is kept in bytes, so an odd Count may split a
    // UTF-16 unit between two calls.
    int64_t Read(void* Buffer, int64_t Count) override {
        auto* out = static_cast<uint8_t*>(Buffer);
        int64_t Done = 0;
        while (Done < Count && !fEnded) {
            const int64_t Have = int64_t(fText.size()) * 2 - fTextByte;
            if (Have <= 0) {
                if (!DecodeNextPiece()) break;
                // A piece can decode to no text at all, for instance when all of its bytes were
                // carried over, so an empty piece is not taken for the end.
                continue;
            }
            int64_t n = std::min(Have, Count - Done);
            std::memcpy(out + Done, reinterpret_cast<const uint8_t*>(fText.data()) + fTextByte, size_t(n));
            fTextByte += n;
            Done += n;
        }
        fPos += Done;
        return Done;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    // Moves only the reported position, not the source. A seek to the present position changes
    // nothing, while any other target, forwards too, makes later reads return 0.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        int64_t Target = Origin == soBeginning ? Offset : Origin == soCurrent ? fPos + Offset : fSize + Offset;
        // Going back (a load that stopped at a NUL) ends the delivery there.
        if (Target != fPos) fEnded = true;
        fPos = Target;
        return fPos;
    }
    int64_t Size() override { return fSize; }
    // The source ended in a byte that is no whole character (decoded as U+FFFD).
    bool OddLastByte() const { return fOddLastByte; }

private:
    // Joins the bytes carried over from the last piece with up to 65536 new ones, decodes the
    // whole characters and carries the rest on. Returns false once both the source and the carry
    // are empty.
    bool DecodeNextPiece() {
        fText.clear();
        fTextByte = 0;
        if (fSourceLeft <= 0 && fCarry.empty()) return false;
        std::vector<uint8_t> Bytes = std::move(fCarry);
        fCarry.clear();
        size_t Old = Bytes.size();
        size_t Ask = size_t(std::min<int64_t>(fSourceLeft, int64_t(kPieceBytes)));
        Bytes.resize(Old + Ask);
        int64_t Got = Ask ? ReadFully(fSource, Bytes.data() + Old, int64_t(Ask)) : 0;
        Bytes.resize(Old + size_t(Got));
        // A short read means the source held less than its Size promised. Setting the rest to zero
        // makes this the last piece instead of asking for the missing bytes again.
        fSourceLeft = Got < int64_t(Ask) ? 0 : fSourceLeft - Got;
        // The last piece is decoded entirely, even if it ends inside a character, because no
        // further bytes can complete it.
        size_t Cut = fSourceLeft > 0 ? SafeCut(Bytes) : Bytes.size();
        fCarry.assign(Bytes.begin() + std::ptrdiff_t(Cut), Bytes.end());
        if (Cut == 0 && fSourceLeft <= 0) {
            fCarry.clear();
            Cut = Bytes.size();
        }
        // SafeCut gives even lengths for this encoding, so an odd one can come only from the last
        // piece.
        if (fEncoding->CodePage() == kCodePageUtf16BE && Cut % 2 == 1) fOddLastByte = true;
        fEncoding->Decode(Bytes.data(), Cut, fText);
        return true;
    }

    // The end of the longest prefix that holds whole characters only.
    size_t SafeCut(const std::vector<uint8_t>& B) const {
        const size_t n = B.size();
        const int cp = fEncoding->CodePage();
        if (cp == kCodePageUtf16BE) {
            size_t e = n & ~size_t(1);
            // A high surrogate at the end waits for its partner. With 7 bytes, e starts at 6; if
            // bytes 4 and 5 form a high surrogate, e becomes 4 and three bytes are carried over.
            if (e >= 2 && IsHighSurrogate(Char((B[e - 2] << 8) | B[e - 1]))) e -= 2;
            return e;
        }
        if (cp == kCodePageUtf8) {
            // Steps back over continuation bytes, through at most the last four bytes, to the byte
            // that starts the last character. If 10 bytes end in E2 82, the start is at index 8
            // and needs three bytes but has two, so the cut is 8. When no start is found, the
            // piece is kept whole.
            for (size_t i = n; i > 0 && i + 4 > n; --i) {
                uint8_t b = B[i - 1];
                if ((b & 0xC0) == 0x80) continue;
                size_t Need = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                return n - (i - 1) < Need ? i - 1 : n;
            }
        }
        return n;
    }

    TStream* fSource;
    TEncoding* fEncoding;
    // Source bytes not read yet; at zero only the carried bytes remain to be decoded.
    int64_t fSourceLeft = 0;
    int64_t fSize = 0;
    int64_t fPos = 0;
    bool fEnded = false;
    bool fOddLastByte = false;
    // Bytes of a character cut by the end of a piece; they become the start of the next one.
    std::vector<uint8_t> fCarry;
    String fText;
    // Byte offset in fText of the next byte to deliver.
    int64_t fTextByte = 0;
};

// Takes UTF-16 LE bytes and writes them converted to Target, a piece at a time (the whole
// text at once for encodings whose pieces cannot be cut between any two characters).
class TksEncodingStream : public TStream {
public:
    TksEncodingStream(TStream* Target, TEncoding* Encoding)
        : fTarget(Target), fEncoding(Encoding), fPieces(ConvertsInPieces(Encoding)) {}

    int64_t Read(void*, int64_t) override { return 0; }
    // Reports all bytes as written although they may only be waiting in fPending. Conversion
    // starts once 65536 bytes have gathered, or not before Finish when the encoding cannot be
    // converted in pieces.
    int64_t Write(const void* Buffer, int64_t Count) override {
        const auto* b = static_cast<const uint8_t*>(Buffer);
        fPending.insert(fPending.end(), b, b + Count);
        fPos += Count;
        if (fPieces && fPending.size() >= kPieceBytes) Convert(false);
        return Count;
    }
    // Answers position queries and accepts a move to where the stream already stands. Anything
    // else throws, since converted bytes have already gone to the target.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        if (Origin == soCurrent && Offset == 0) return fPos;
        if (Origin == soBeginning && Offset == fPos) return fPos;
        throw EStreamError(u"Stream does not support seeking");
    }
    int64_t Size() override { return fPos; }

    // Must follow the last write: the tail of the text, or all of it for an encoding converted
    // whole, waits in fPending until then, and destroying the stream does not write it.
    void Finish() { Convert(true); }

private:
    void Convert(bool Last) {
        // Counts whole UTF-16 units; an odd byte stays in fPending until its other half is
        // written.
        size_t Units = fPending.size() / 2;
        Char LastUnit = Units ? Char(fPending[2 * Units - 2] | (fPending[2 * Units - 1] << 8)) : 0;
        // Encoding half a surrogate pair would lose the character, so a high surrogate at the end
        // waits for the next write. On the last call nothing can follow, and it goes to the
        // encoder as it is.
        if (!Last && Units && IsHighSurrogate(LastUnit)) --Units;
        String Text(Units, u'\0');
        if (Units) std::memcpy(Text.data(), fPending.data(), Units * 2);
        fPending.erase(fPending.begin(), fPending.begin() + std::ptrdiff_t(Units * 2));
        fOut.clear();
        fEncoding->Encode(Text, fOut);
        if (!fOut.empty()) fTarget->WriteBuffer(fOut.data(), int64_t(fOut.size()));
    }

    TStream* fTarget;
    TEncoding* fEncoding;
    bool fPieces;
    std::vector<uint8_t> fPending;
    std::vector<uint8_t> fOut;
    int64_t fPos = 0;
};

// A navigator of the control for the duration of one call.
struct TTempNav {
    // The cast lets const readers such as GetTextPart use a navigator, which takes a non-const
    // control.
    explicit TTempNav(const TKestoMemoBase* M) : Nav(const_cast<TKestoMemoBase*>(M)) {}
    TKestoNavigator Nav;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The control base's text interface

void TKestoMemoBase::SetNullReplacement(Char Value) {
    // The replacement stands in for one character of text, so a line break would split the
    // paragraph and a style code would be read as formatting.
    if (Value == 10 || Value == 13 || IsStyleCode(Value))
        throw EInvalidArgument(u"NullReplacement cannot be a line break or a style code");
    fNullReplacement = Value;
}

void TKestoMemoBase::SetEncoding(TEncoding* Value) {
    // Also protects the owned copy: passing it back in returns here, before the assignments below
    // could free it.
    if (Value == fEncodingValue) return;
    if (Value && !TEncoding::IsStandardEncoding(Value)) {
        // An encoding that is not a standard one may be freed by the caller, so the control keeps
        // its own clone. Cloning comes first, so a failure leaves the old encoding in place.
        std::unique_ptr<TEncoding> Copy = Value->Clone();
        fEncodingValue = Copy.get();
        fOwnedEncoding = std::move(Copy);
    } else {
        fEncodingValue = Value;
        fOwnedEncoding.reset();
    }
}

bool TKestoMemoBase::LoadStoppedAtNull() const { return fParagraphs->fLoadStoppedAtNull; }

bool TKestoMemoBase::LoadOddLastByte() const { return fParagraphs->fLoadOddLastByte; }

// Returns the characters from Start up to but not including Stop, both limited to the text; an
// empty or reversed range gives an empty string.
String TKestoMemoBase::GetTextPart(int32_t Start, int32_t Stop) const {
    Start = std::max(Start, 0);
    Stop = std::min(Stop, CharCount());
    if (Start >= Stop) return String();
    TTempNav T(this);
    T.Nav.SetPos(Start);
    // Has one unit of room beyond the request and is then cut to the count that GetTextBuf
    // reports.
    String Result(size_t(Stop - Start) + 1, u'\0');
    int32_t n = T.Nav.GetTextBuf(Result.data(), Stop - Start);
    Result.resize(size_t(n));
    return Result;
}

// Drops the selection, so a caller that wants a range must set the start first and the length
// after it.
void TKestoMemoBase::SetSelStart(int32_t Value) {
    fBaseCaret = std::clamp(Value, 0, CharCount());
    fBaseSelLength = 0;
}

void TKestoMemoBase::SetSelLength(int32_t Value) {
    // A negative length selects backwards from the caret. The 64-bit sum cannot overflow, and the
    // end is limited to the text: with the caret at 5, a length of -9 gives End 0 and a stored
    // length of -5.
    int64_t End = std::clamp<int64_t>(int64_t(fBaseCaret) + Value, 0, CharCount());
    fBaseSelLength = int32_t(End - fBaseCaret);
}

void TKestoMemoBase::SetSelTextBuf(PCChar t) {
    // The stored length may be negative, so the two ends are put in order before the navigators
    // are placed.
    const int32_t A = std::min(fBaseCaret, fBaseCaret + fBaseSelLength);
    const int32_t B = std::max(fBaseCaret, fBaseCaret + fBaseSelLength);
    TTempNav N1(this), N2(this);
    N1.Nav.SetPos(A);
    N2.Nav.SetPos(B);
    // Read before the insertion, which can renumber the paragraphs; AdjustNavigators needs the old
    // number together with the change in count.
    const int32_t OldStopPar = N2.Nav.GetParNb();
    N1.Nav.GetParNb();
    const int32_t OldCount = ParagraphCount();
    int32_t LengthChange = 0, LinesChange = 0;
    bool RemovedDyn = false;
    fParagraphs->InsertBuf(t, &N1.Nav, &N2.Nav, false, StaticFormat(), LengthChange, LinesChange, RemovedDyn);
    AdjustNavigators(&N1.Nav, &N2.Nav, A, B, OldStopPar, LengthChange, ParagraphCount() - OldCount);
    // Without a window nothing is repainted: the changed paragraphs wait for formatting
    // and the change is finished here.
    TParagraphsList* L = fParagraphs.get();
    // Limited to the paragraphs that exist now, as the edit may have removed some at the end.
    const int32_t From = std::max(0, L->fModStartPar), To = std::min(L->fModStopPar, L->Count() - 1);
    for (int32_t i = From; i <= To; ++i) L->ParAt(i)->ParState.Exclude(kspFormatted);
    if (From <= To) {
        // A stop below the start marks an empty pending range. Its bounds mean nothing then, so
        // they are replaced rather than merged.
        if (L->fUpdateStopPar < L->fUpdateStartPar) {
            L->fUpdateStartPar = From;
            L->fUpdateStopPar = To;
        } else {
            // Keeps one range covering both, including paragraphs between them: pending 8 to 9
            // with changed 2 to 3 becomes 2 to 9.
            L->fUpdateStartPar = std::min(L->fUpdateStartPar, From);
            L->fUpdateStopPar = std::max(L->fUpdateStopPar, To);
        }
    }
    L->ResetMods();
    // The caret follows the navigator that marked the end of the replaced range, after its
    // adjustment.
    fBaseCaret = N2.Nav.Pos();
    fBaseSelLength = 0;
}

void TKestoMemoBase::SetSelLine(int32_t Value) {
    TTempNav T(this);
    // The inner maximum keeps the upper bound from becoming -1 when there are no lines.
    T.Nav.SetLineNb(std::clamp(Value, 0, std::max(0, LineCount() - 1)));
    SetSelStart(T.Nav.Pos());
}

// Selects everything and replaces it, then returns the caret from the end of the new text to the
// start.
void TKestoMemoBase::SetTextBuf(PCChar t) {
    SetSelStart(0);
    SetSelLength(CharCount());
    SetSelTextBuf(t);
    SetSelStart(0);
}

void TKestoMemoBase::Clear() {
    TMemoryStream Empty;
    LoadFromStream(&Empty, false);
}

String TKestoMemoBase::getParString(int32_t Par) const {
    pParInfo p = fParagraphs->getParPointers(Par);
    return p->ParText ? String(p->ParText, size_t(GetParLength(*p))) : String();
}

// Replaces the text of one paragraph while keeping the caret on the same text where possible. Text
// may hold breaks and so become several paragraphs.
void TKestoMemoBase::setParsBuf(int32_t Par, PCChar Text) {
    if (Par < 0) RaiseListIndexError();
    int32_t Caret = SelStart();
    const int32_t Len = SelLength();
    TTempNav T(this);
    T.Nav.SetPos(Caret);
    const int32_t CaretPar = T.Nav.GetParNb();
    // The old caret offset may no longer exist once this paragraph is replaced, so the caret goes
    // to its start.
    if (Par == CaretPar) Caret = fParagraphs->getParPointers(Par)->StartOffset;
    const int32_t OldLen = CharCount();
    {
        TUpdateGuard Update(this);
        // Appends breaks until the paragraph exists. With 3 paragraphs and Par 5, three breaks are
        // added and the new last paragraph is filled.
        while (Par >= ParagraphCount()) {
            SetSelStart(CharCount());
            SetSelTextBuf(kCRLF);
        }
        // Looked up after the loop, since the paragraph may not have existed before it.
        pParInfo p = fParagraphs->getParPointers(Par);
        SetSelStart(p->StartOffset);
        // Leaves out the paragraph's own break, so the next paragraph stays separate.
        SetSelLength(GetParLength(*p));
        SetSelTextBuf(Text);
    }
    // A change before the caret's paragraph shifts the caret by the change in length: if an
    // earlier paragraph grows from 4 to 7 characters, a caret at 20 moves to 23.
    SetSelStart(Par < CaretPar ? Caret + (CharCount() - OldLen) : Caret);
    if (Par != CaretPar) SetSelLength(Len);
}

// ---------------------------------------------------------------------------------------
// TKestoMemoStrings

TKestoMemoBase* TKestoMemoStrings::KMemo() const {
    // Checked on each call, so callers get a usable control or an exception and need no null test.
    auto* M = dynamic_cast<TKestoMemoBase*>(Memo);
    if (!M) throw EKestoMemoError(ksNotAKestoMemoMsg);
    return M;
}

void TKestoMemoStrings::Assign(TPersistent* Source) {
    if (auto* View = dynamic_cast<TKestoMemoStrings*>(Source)) {
        // Two views of the same control share one text, so there is nothing to copy.
        if (View == this || View->KMemo() == KMemo()) return;
        TMemoryStream Stream;
        View->KMemo()->SaveToStream(&Stream, false);
        // Saving left the position at the end; without this the load would find nothing to read.
        Stream.SetPosition(0);
        KMemo()->LoadFromStream(&Stream, false);
        return;
    }
    auto* List = dynamic_cast<TStrings*>(Source);
    if (!List) {
        TStrings::Assign(Source);
        return;
    }
    // Strings and objects are copied as they are: each string becomes a paragraph (or
    // several, when it holds breaks) followed by a break, as a stored list reads back.
    const int n = List->Count();
    String Text;
    std::vector<std::pair<int32_t, TObject*>> Objects;
    // Number of the paragraph in which the next string starts. It can differ from the list index,
    // because a string with breaks takes several paragraphs.
    int32_t Par = 0;
    const Char Nul = KMemo()->NullReplacement() ? KMemo()->NullReplacement() : Char(0xFFFD);
    for (int i = 0; i < n; ++i) {
        String S = List->Strings(i);
        if (TObject* O = List->Objects(i)) Objects.emplace_back(Par, O);
        // A NUL would end the text being inserted: it becomes the NullReplacement, or the
        // replacement character when that is NUL.
        for (Char& c : S)
            if (c == 0) c = Nul;
        Text += S;
        Text += kCRLF;
        for (size_t c = 0; c < S.size(); ++c) {
            if (S[c] == 13 || S[c] == 10) {
                ++Par;
                // CR LF or LF CR counts as one break, two equal characters as two. A string "a",
                // CR, LF, "b" thus adds one here and one after the loop, and the next string
                // starts two paragraphs later.
                if (c + 1 < S.size() && (S[c + 1] == 13 || S[c + 1] == 10) && S[c + 1] != S[c]) ++c;
            }
        }
        ++Par;
    }
    TUpdateGuard Update(this);
    KMemo()->SetTextBuf(Text.c_str());
    // Comes after the text is set, because the paragraphs the objects belong to do not exist
    // earlier.
    for (auto& [Index, Obj] : Objects) PutObject(Index, Obj);
}

String TKestoMemoStrings::GetTextStr() const {
    TKestoMemoBase* M = KMemo();
    return M->GetTextPart(0, M->CharCount());
}

void TKestoMemoStrings::SetTextStr(const String& Value) { KMemo()->SetTextBuf(Value.c_str()); }

void TKestoMemoStrings::SetUpdateState(bool Updating) {
    if (Updating)
        KMemo()->BeginUpdate();
    else
        KMemo()->EndUpdate();
}

void TKestoMemoStrings::Clear() { KMemo()->Clear(); }

void TKestoMemoStrings::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    TKestoMemoBase* M = KMemo();
    const int64_t Start = Stream->Position();
    uint8_t Head[16];
    // Reads ahead to look for a byte order mark, so the stream must be able to seek back. A
    // shorter stream simply gives fewer bytes.
    const int64_t Got = ReadFully(Stream, Head, sizeof Head);
    TEncoding* Enc = Encoding;
    const size_t Mark = TEncoding::GetBufferEncoding(Head, size_t(Got), Enc, DefaultEncoding());
    SetEncoding(Enc);
    M->SetEncoding(TStrings::Encoding());
    // Taken back from the view, so conversion uses the encoding that the view now holds.
    Enc = TStrings::Encoding();
    // Returns to the start and skips just the mark: three bytes for a UTF-8 mark, none when there
    // is no mark.
    Stream->SetPosition(Start + int64_t(Mark));
    const int cp = Enc->CodePage();
    if (cp == kCodePageUtf16LE || cp == kCodePageAscii) {
        M->LoadFromStream(Stream, cp == kCodePageAscii);
    } else if (ConvertsInPieces(Enc)) {
        TksDecodingStream Decoded(Stream, Enc);
        M->LoadFromStream(&Decoded, false);
        // When the load stopped at a NUL, the odd byte lies beyond the text that was taken and is
        // not reported.
        if (Decoded.OddLastByte() && !M->LoadStoppedAtNull())
            M->IParList()->fLoadOddLastByte = true;
        // Like a conversion of the whole rest: the source is read to its end.
        Stream->Seek(0, soEnd);
    } else {
        std::vector<uint8_t> Bytes;
        uint8_t Piece[16384];
        for (;;) {
            int64_t n = Stream->Read(Piece, sizeof Piece);
            if (n <= 0) break;
            Bytes.insert(Bytes.end(), Piece, Piece + n);
        }
        String Text;
        Enc->Decode(Bytes.data(), Bytes.size(), Text);
        // Frees the source bytes before the converted text is copied into the stream, and the text
        // itself is freed before the load, to limit how many copies exist together.
        Bytes = std::vector<uint8_t>();
        TMemoryStream Converted;
        Converted.WriteBuffer(Text.data(), int64_t(Text.size()) * 2);
        Text = String();
        Converted.SetPosition(0);
        M->LoadFromStream(&Converted, false);
    }
}

void TKestoMemoStrings::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    TKestoMemoBase* M = KMemo();
    TEncoding* Enc = Encoding ? Encoding : DefaultEncoding();
    if (WriteBOM()) {
        std::vector<uint8_t> Bom = Enc->GetPreamble();
        // The mark is already encoded, so it goes directly to the target, ahead of the converter.
        if (!Bom.empty()) Stream->WriteBuffer(Bom.data(), int64_t(Bom.size()));
    }
    const int cp = Enc->CodePage();
    if (cp == kCodePageUtf16LE || cp == kCodePageAscii) {
        M->SaveToStream(Stream, cp == kCodePageAscii);
    } else {
        TksEncodingStream Encoded(Stream, Enc);
        M->SaveToStream(&Encoded, false);
        Encoded.Finish();
    }
    // Remembered only after the text is written, so an exception while saving leaves the previous
    // encoding in place.
    SetEncoding(Enc);
    M->SetEncoding(TStrings::Encoding());
}

// Without an explicit encoding, the one remembered by the last load or save is used again; if it
// is null, the default applies.
void TKestoMemoStrings::SaveToStream(TStream* Stream) { SaveToStream(Stream, KMemo()->Encoding()); }

void TKestoMemoStrings::SaveToFile(const String& FileName) { SaveToFile(FileName, KMemo()->Encoding()); }

void TKestoMemoStrings::DefineProperties(TFiler* Filer) {
    Filer->DefineProperty(
        u"Strings", [this](TReader* R) { ReadData(R); }, [this](TWriter* W) { WriteData(W); },
        KMemo()->CharCount() > 0);
}

// Writes one string per paragraph, an empty last one included, so that ReadData rebuilds the same
// number of paragraphs.
void TKestoMemoStrings::WriteData(TWriter* Writer) {
    TKestoMemoBase* M = KMemo();
    Writer->WriteListBegin();
    const int32_t n = M->ParagraphCount();
    for (int32_t i = 0; i < n; ++i) Writer->WriteString(M->getParString(i));
    Writer->WriteListEnd();
}

void TKestoMemoStrings::ReadData(TReader* Reader) {
    TKestoMemoBase* M = KMemo();
    Reader->ReadListBegin();
    {
        TUpdateGuard Update(this);
        Clear();
        bool First = true;
        while (!Reader->EndOfList()) {
            String S = Reader->ReadString();
            // The first string fills paragraph 0. Each later one names the index just past the
            // end, which makes setParsBuf append one break and fill the new paragraph.
            M->setParsBuf(First ? 0 : M->ParagraphCount(), S.c_str());
            First = false;
        }
    }
    Reader->ReadListEnd();
}

void TKestoMemoStrings::AddParagraph(const String& S) {
    TKestoMemoBase* M = KMemo();
    const int32_t Last = M->ParagraphCount() - 1;
    // An empty last paragraph is filled and followed by a break, so a text that ended in a break
    // still does: "b" added to "a" and a break gives two closed paragraphs. Otherwise a new
    // paragraph is opened without a closing break.
    if (GetParLength(*M->IParList()->getParPointers(Last)) == 0)
        M->setParsBuf(Last, (S + kCRLF).c_str());
    else
        M->setParsBuf(Last + 1, S.c_str());
}

// ---------------------------------------------------------------------------------------
// TKestoParaStrings

String TKestoParaStrings::Get(int Index) const { return KMemo()->getParString(Index); }

int TKestoParaStrings::GetCount() const {
    TKestoMemoBase* M = KMemo();
    const int32_t n = M->ParagraphCount();
    // An empty last paragraph is not counted as an item, so an empty text has 0 items and "a"
    // followed by a break has 1.
    return GetParLength(*M->IParList()->getParPointers(n - 1)) == 0 ? n - 1 : n;
}

TObject* TKestoParaStrings::GetObject(int Index) const {
    return GetParObject(*KMemo()->IParList()->getParPointers(Index));
}

void TKestoParaStrings::Put(int Index, const String& S) {
    TKestoMemoBase* M = KMemo();
    // An index equal to the number of paragraphs is accepted and appends one.
    if (Index < 0 || Index > M->ParagraphCount()) RaiseListIndexError();
    M->setParsBuf(Index, S.c_str());
}

void TKestoParaStrings::PutObject(int Index, TObject* AObject) {
    SetParObject(*KMemo()->IParList()->getParPointers(Index), AObject);
}

int TKestoParaStrings::Add(const String& S) {
    AddParagraph(S);
    return Count() - 1;
}

void TKestoParaStrings::Delete(int Index) {
    TKestoMemoBase* M = KMemo();
    pParInfo p = M->IParList()->getParPointers(Index);
    // Takes the two characters of the break along unless this is the last paragraph. Deleting item
    // 0 of "a", break, "b" removes 3 characters; deleting item 1 removes 1 and leaves the break.
    const int32_t Len = GetParLength(*p) + (Index + 1 < M->ParagraphCount() ? 2 : 0);
    M->SetSelStart(p->StartOffset);
    M->SetSelLength(Len);
    M->ClearSelection();
}

void TKestoParaStrings::Insert(int Index, const String& S) {
    TKestoMemoBase* M = KMemo();
    if (Index < 0) RaiseListIndexError();
    M->SetSelLength(0);
    // An existing paragraph is pushed down by text followed by a break. At the end the break comes
    // first, because the last paragraph has none to separate it from the new text.
    if (Index < M->ParagraphCount()) {
        M->SetSelStart(M->IParList()->getParPointers(Index)->StartOffset);
        M->SetSelTextBuf((S + kCRLF).c_str());
    } else {
        M->SetSelStart(M->CharCount());
        M->SetSelTextBuf((kCRLF + S).c_str());
    }
}

// ---------------------------------------------------------------------------------------
// TKestoLinesStrings

bool TKestoLinesStrings::LinesCanWrap(const TKestoMemoBase* M) const {
    return M->WordWrap() || M->Alignment() != taLeftJustify || M->ColumnWrap() > 0;
}

// When true, a line index can be used as a paragraph index without searching. The question itself
// may lay out everything pending, so it can change the line count.
bool TKestoLinesStrings::LinesAreParagraphs(TKestoMemoBase* M) const {
    if (LinesCanWrap(M)) return false;
    // Lines laid out while they could still wrap stay until they are laid out again (the
    // on-need mode waits to be asked): then the line structure is read, once laid out.
    TParagraphsList* L = M->IParList();
    if (L->fTrueLineCount != L->Count()) FormatPending(M, L->Count() - 1);
    return L->fTrueLineCount == L->Count();
}

bool TKestoLinesStrings::Pending(const TKestoMemoBase* M) const {
    const TParagraphsList* L = M->IParList();
    // A range that begins past the last paragraph counts as empty too.
    return L->fUpdateStartPar <= L->fUpdateStopPar && L->fUpdateStartPar < L->Count();
}

void TKestoLinesStrings::FormatPending(TKestoMemoBase* M, int32_t UpToPar) const {
    TParagraphsList* L = M->IParList();
    // Layout starts at the first pending paragraph, not at the requested one, so that no gap
    // arises before it; FormatUpToLine relies on everything before that point being laid out.
    if (!Pending(M) || UpToPar < L->fUpdateStartPar) return;
    // Only a control with the formatting control lays lines out; on a bare base every
    // paragraph is one line and nothing is pending in effect.
    if (auto* F = dynamic_cast<TksFormatMemo*>(M)) F->FormatNow(L->fUpdateStartPar, std::min(UpToPar, L->Count() - 1), false, true);
}

bool TKestoLinesStrings::FormatUpToLine(TKestoMemoBase* M, int32_t Index) const {
    TParagraphsList* L = M->IParList();
    if (Index < 0) return false;
    // Line numbers past unformatted paragraphs are estimates: format up to the paragraph
    // found and look again until it lies before what is still pending. A line beyond the
    // estimated count may still come from what is pending.
    TTempNav T(M);
    // Bounds the rounds, since each layout can move the line to another paragraph.
    for (int Guard = 0; Guard < 64; ++Guard) {
        if (Index >= L->fTrueLineCount) {
            if (!Pending(M)) return false;
            const int32_t Before = L->fUpdateStartPar;
            FormatPending(M, L->Count() - 1);
            if (L->fUpdateStartPar == Before) return false;  // nothing more could be formatted
            continue;
        }
        // Layout may have changed line numbers since the last lookup, so the navigator's
        // remembered place is dropped.
        T.Nav.Invalidate();
        T.Nav.SetLineNb(Index);
        const int32_t Par = T.Nav.GetParNb();
        if (!Pending(M) || Par < L->fUpdateStartPar) return true;
        const int32_t Before = L->fUpdateStartPar;
        FormatPending(M, Par);
        // No progress was made, so repeating would give the same answer; the current count
        // decides.
        if (L->fUpdateStartPar == Before) return Index < L->fTrueLineCount;
    }
    return Index < L->fTrueLineCount;
}

String TKestoLinesStrings::Get(int Index) const {
    TKestoMemoBase* M = KMemo();
    TParagraphsList* L = M->IParList();
    // Indexes out of range give an empty string here and below instead of raising an error.
    if (Index < 0) return String();
    TTempNav T(M);
    if (LinesAreParagraphs(M)) {
        if (Index >= L->Count()) return String();
        T.Nav.setParNb(Index);
        return T.Nav.Line();
    }
    if (!FormatUpToLine(M, Index)) return String();
    T.Nav.SetLineNb(Index);
    return T.Nav.Line();
}

int TKestoLinesStrings::GetCount() const {
    TKestoMemoBase* M = KMemo();
    TParagraphsList* L = M->IParList();
    if (!LinesAreParagraphs(M)) FormatPending(M, L->Count() - 1);
    const ParInfo& Last = *L->getParPointers(L->Count() - 1);
    const int32_t n = GetLineCount(Last);
    // The first line is stored apart from the others, so with n lines the last is at n - 2: of
    // three lines, the third is Lines[1].
    LineInfo Line = n == 1 ? GetFirstLine(Last) : Last.ParExtra()->Lines[size_t(n - 2)];
    // An empty last line is not counted, in the way the paragraph view leaves out an empty last
    // paragraph.
    return L->fTrueLineCount - (Line.Start == Line.Stop ? 1 : 0);
}

// Expects a line that exists, which Put and Delete check first. The length excludes the paragraph
// break.
int32_t TKestoLinesStrings::LineLength(TKestoMemoBase* M, int32_t Line) const {
    TTempNav T(M);
    if (LinesAreParagraphs(M))
        T.Nav.setParNb(Line);
    else
        T.Nav.SetLineNb(Line);
    return int32_t(T.Nav.Line().size());
}

bool TKestoLinesStrings::LineExists(TKestoMemoBase* M, int32_t Index) const {
    if (LinesAreParagraphs(M)) return Index >= 0 && Index < M->IParList()->Count();
    return FormatUpToLine(M, Index);
}

void TKestoLinesStrings::Put(int Index, const String& S) {
    TKestoMemoBase* M = KMemo();
    // A line that does not exist is ignored silently; the check also lays out as far as the line,
    // so that SetSelLine finds the right place.
    if (!LineExists(M, Index)) return;
    M->SetSelLength(0);
    M->SetSelLine(Index);
    M->SetSelLength(LineLength(M, Index));
    M->SetSelTextBuf(S.c_str());
    M->ScrollInView();
}

int TKestoLinesStrings::Add(const String& S) {
    TKestoMemoBase* M = KMemo();
    M->SetSelLength(0);
    AddParagraph(S);
    // Set after AddParagraph, which puts the caret back where it was.
    M->SetSelStart(M->CharCount());
    M->ScrollInView();
    return Count() - 1;
}

void TKestoLinesStrings::Delete(int Index) {
    TKestoMemoBase* M = KMemo();
    // Count lays out what is pending, so the line numbers used below are settled.
    if (Index < 0 || Index >= Count()) return;
    M->SetSelLength(0);
    M->SetSelLine(Index);
    int32_t Len = LineLength(M, Index);
    M->SetSelLength(Len);
    if (Index < M->IParList()->fTrueLineCount) {
        TTempNav T(M);
        T.Nav.SetPos(M->SelStart() + Len);
        const int32_t Par = T.Nav.GetParNb();
        // The break goes too when the line ends its paragraph and another follows. If "abcdef"
        // wraps after three characters, the first line removes 3 characters and the second removes
        // 5.
        if (T.Nav.GetOffset() == GetParLength(*T.Nav.Par()) && Par + 1 < M->ParagraphCount())
            M->SetSelLength(Len + 2);
    }
    M->ClearSelection();
    M->ScrollInView();
}

void TKestoLinesStrings::Insert(int Index, const String& S) {
    TKestoMemoBase* M = KMemo();
    if (Index < 0) return;
    // Before a line that exists, else after the last one.
    const bool Before = LineExists(M, Index);
    // Appending needs exactly the index after the last line; a larger one is ignored. The count is
    // read after LineExists, which may have changed it by laying out.
    if (!Before && Index != M->IParList()->fTrueLineCount) return;
    M->SetSelLength(0);
    if (Before) {
        M->SetSelLine(Index);
        M->SetSelTextBuf((S + kCRLF).c_str());
    } else {
        M->SetSelStart(M->CharCount());
        M->SetSelTextBuf((kCRLF + S).c_str());
    }
    M->ScrollInView();
}

}  // namespace kesto
