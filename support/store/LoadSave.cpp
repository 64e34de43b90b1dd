// Plain-text load and save of the paragraph store: UTF-16 LE or one byte per character,
// the four line breaks in both directions, NUL replacement or stop, trailing blanks,
// redundant style codes and progress reports. Loaded paragraphs point into a few shared
// buffers of about 64 K characters instead of owning one allocation each.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "support/store/MemoBase.h"
#include "support/store/ParagraphsList.h"
#include "support/store/TextHelpers.h"

namespace kesto {

static_assert(std::endian::native == std::endian::little, "UTF-16 LE is read and written in place");

namespace {

// Characters read into one shared buffer at least; a full buffer filled below seven
// eighths is replaced by an exact-size copy.
constexpr int32_t kLoadChunk = 65500;
// Progress is looked at after every 16th paragraph only.
constexpr int32_t kProgressParStep = 16;
// The record capacity grows by this fraction of the count while loading.
constexpr int32_t kRecordGrowthDiv = 8;
// Bytes gathered before one write to the stream, and bytes read per 8-bit request.
constexpr size_t kStageBytes = 65536;

constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();

inline int32_t ClampPos(int64_t p) { return p > kMaxPos ? int32_t(kMaxPos) : int32_t(p < 0 ? 0 : p); }

// Delivers the characters of a stream: at most the count its size promised, and nothing
// after the first read that comes back short, so no unread buffer content becomes text.
class TCharReader {
public:
    TCharReader(TStream* Stream, bool Ascii) : fStream(Stream), fAscii(Ascii) {
        fStart = Stream->Position();
        const int64_t Bytes = std::max<int64_t>(0, Stream->Size() - fStart);
        fLeft = Ascii ? Bytes : (Bytes + 1) / 2;  // an odd last byte is one more character
        if (Ascii) fStage.resize(kStageBytes);
    }

    int64_t Start() const { return fStart; }
    // The UTF-16 text ended in half a character, delivered as U+FFFD.
    bool OddLastByte() const { return fOddLastByte; }
    int64_t Delivered() const { return fDelivered; }
    int BytesPerChar() const { return fAscii ? 1 : 2; }

    // Up to Max characters into Dst; 0 at the end of the input.
    int32_t Fill(PChar Dst, int32_t Max) {
        int32_t Want = int32_t(std::min<int64_t>(Max, fLeft));
        if (Want <= 0) return 0;
        int32_t Got = fAscii ? Fill8(Dst, Want) : Fill16(Dst, Want);
        fDelivered += Got;
        fLeft = Got < Want ? 0 : fLeft - Got;
        return Got;
    }

private:
    // Reads until Count bytes arrived or the stream delivers nothing more.
    int64_t ReadFully(void* Dst, int64_t Count) {
        auto* p = static_cast<uint8_t*>(Dst);
        int64_t Done = 0;
        while (Done < Count) {
            int64_t n = fStream->Read(p + Done, Count - Done);
            if (n <= 0) break;
            Done += n;
        }
        return Done;
    }

    int32_t Fill16(PChar Dst, int32_t Want) {
        int64_t Bytes = ReadFully(Dst, int64_t(Want) * 2);
        if (Bytes % 2 == 0) return int32_t(Bytes / 2);
        // Only the end of the input holds an odd byte: it is not dropped unseen.
        Dst[Bytes / 2] = 0xFFFD;
        fOddLastByte = true;
        return int32_t(Bytes / 2 + 1);
    }

    int32_t Fill8(PChar Dst, int32_t Want) {
        int32_t Done = 0;
        while (Done < Want) {
            int64_t Ask = std::min<int64_t>(Want - Done, int64_t(fStage.size()));
            int64_t n = ReadFully(fStage.data(), Ask);
            Widen(fStage.data(), Dst + Done, n);
            Done += int32_t(n);
            if (n < Ask) break;
        }
        return Done;
    }

    // Byte values become character codes; this runs over every byte of an 8-bit file.
    static void Widen(const uint8_t* s, PChar d, int64_t n) {
        int64_t i = 0;
#ifdef __SSE2__
        const __m128i Zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(v, Zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_unpackhi_epi8(v, Zero));
        }
#endif
        for (; i < n; ++i) d[i] = Char(s[i]);
    }

    TStream* fStream;
    bool fAscii;
    int64_t fStart = 0;
    int64_t fLeft = 0;
    int64_t fDelivered = 0;
    bool fOddLastByte = false;
    std::vector<uint8_t> fStage;
};

// Gathers bytes and writes them in large pieces; every write must complete.
class TByteWriter {
public:
    explicit TByteWriter(TStream* Stream) : fStream(Stream) { fBuf.reserve(kStageBytes); }

    void Put16(PCChar Text, size_t Len) {
        const auto* b = reinterpret_cast<const uint8_t*>(Text);
        Append(b, Len * 2);
    }
    // One byte per character; a character above U+00FF becomes '?' (its low byte could be
    // a NUL, a line break or a style code).
    void Put8(PCChar Text, size_t Len) {
        while (Len > 0) {
            if (fBuf.size() == kStageBytes) Flush();
            const size_t Old = fBuf.size();
            const size_t n = std::min(Len, kStageBytes - Old);
            fBuf.resize(Old + n);
            uint8_t* d = fBuf.data() + Old;
            for (size_t i = 0; i < n; ++i) {
                Char c = Text[i];
                d[i] = c > 0xFF ? uint8_t('?') : uint8_t(c);
            }
            Text += n;
            Len -= n;
        }
    }
    void Flush() {
        if (!fBuf.empty()) fStream->WriteBuffer(fBuf.data(), int64_t(fBuf.size()));
        fBuf.clear();
    }

private:
    void Append(const uint8_t* b, size_t n) {
        if (fBuf.size() + n > kStageBytes) {
            Flush();
            if (n >= kStageBytes) {
                fStream->WriteBuffer(b, int64_t(n));
                return;
            }
        }
        fBuf.insert(fBuf.end(), b, b + n);
    }

    TStream* fStream;
    std::vector<uint8_t> fBuf;
};

// Removes pairs of equal style codes that cancel out: at a code c, the codes directly
// following it are looked at; if one equals c, both go and the scan stays at the same
// place, else it moves on by one character.
void StripCancellingCodes(std::u16string& T) {
    size_t i = 0;
    while (i < T.size()) {
        Char c = T[i];
        if (!IsStyleCode(c)) {
            ++i;
            continue;
        }
        size_t m = i + 1;
        while (m < T.size() && IsStyleCode(T[m]) && T[m] != c) ++m;
        if (m < T.size() && T[m] == c) {
            T.erase(m, 1);
            T.erase(i, 1);
        } else {
            ++i;
        }
    }
}

// The index of the first character from j on that is below 26 (a break, a code, NUL or
// another control character), or End. Most text has none for dozens of characters.
inline int32_t SkipOrdinary(PCChar Buf, int32_t j, int32_t End) {
#ifdef __SSE2__
    const __m128i Limit = _mm_set1_epi16(25);
    const __m128i Zero = _mm_setzero_si128();
    while (j + 8 <= End) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + j));
        int m = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, Limit), Zero));
        if (m) return j + (__builtin_ctz(unsigned(m)) >> 1);
        j += 8;
    }
#endif
    while (j < End && Buf[j] > 25) ++j;
    return j;
}

bool HasStyleCode(PCChar t, int32_t Len) {
    for (int32_t i = 0; i < Len; ++i)
        if (IsStyleCode(t[i])) return true;
    return false;
}

}  // namespace

// The working state and the steps of one load: the text is read in chunks into shared
// buffers, cut into paragraphs at its breaks, and each paragraph's record is appended in
// place.
struct TParagraphsList::TLoad {
    TLoad(TParagraphsList& Store, TStream* Stream, bool Ascii, Char NullReplacement, bool DiscardTrailingSpaces,
          TkssLineBreak& LineBreak, const TNotifyEvent& OnProgress, uint32_t Interval)
        : L(Store), Stream(Stream), Reader(Stream, Ascii), NullReplacement(NullReplacement),
          DiscardTrailingSpaces(DiscardTrailingSpaces), LineBreak(LineBreak), OnProgress(OnProgress),
          Interval(Interval), StaticFmt(Store.fStaticFormat),
          SlotSpace(size_t(Store.ElementSpace())) {
        Deadline = OnProgress ? GetTickCount64() + Interval : 0;
    }

    void Run();
    void Finish();

private:
    void OpenFirstBuffer();
    void ScanBuffer();
    bool ReadMore();
    bool MoveToLargerBuffer();
    [[gnu::always_inline]] inline void AddParagraph(int32_t Stop, bool Last);
    [[gnu::always_inline]] inline void AppendRecord(ParInfo& r);
    void ReportProgress();
    void ShrinkBuffer(int32_t Keep);
    void EndOfText();

    TParagraphsList& L;
    TStream* Stream;
    TCharReader Reader;
    const Char NullReplacement;
    const bool DiscardTrailingSpaces;
    TkssLineBreak& LineBreak;
    const TNotifyEvent& OnProgress;
    const uint32_t Interval;
    const bool StaticFmt;
    TKestoFontStyles S;         // running style
    TKestoFontStyles ParStyle;  // style at the start of the paragraph being read
    Char P = 0;                 // previous break character, 0 for none
    PChar Buf = nullptr;
    size_t BufIndex = 0;  // its entry in fBufferList
    int32_t Cap = 0;      // characters the buffer holds (a NUL more fits)
    int32_t Filled = 0;   // characters read into it
    int32_t j = 0;        // scan index
    int32_t k = 0;        // start of the paragraph being read
    int32_t FirstParOfBuf = 0;
    bool StoppedAtNull = false;
    uint64_t Deadline = 0;
    uint8_t* NextSlot = nullptr;  // where record fCount goes
    int32_t SlotsLeft = 0;        // slots from there to the end of its block
    const size_t SlotSpace;
};

// Adds the paragraph Buf[k .. Stop-1]; Last: no break follows it.
void TParagraphsList::TLoad::AddParagraph(int32_t Stop, bool Last) {
    int32_t Len = Stop - k;
    if (DiscardTrailingSpaces)
        while (Len > 0 && IsBlank(Buf[k + Len - 1])) --Len;
    const int64_t NewLen = int64_t(L.fTextLen) + Len + (Last ? 0 : 2);
    if (NewLen > kMaxPos || L.fCount == std::numeric_limits<int32_t>::max()) RaiseTextTooLong();
    Buf[k + Len] = 0;
    ParInfo r;
    r.ParText = Buf + k;
    r.StartOffset = L.fTextLen;
    r.StartLine = L.fCount;
    if (Len < 0xFFFF && ParStyle.Empty()) {
        r.ParLength = uint16_t(Len);
    } else {
        SetParLength(r, Len);
        LineInfo Line;
        Line.Stop = Len;
        Line.JustifyStart = Len;
        Line.StartAttrib = ParStyle;
        SetFirstLine(r, Line);
    }
    AppendRecord(r);
    L.fTextLen = int32_t(NewLen);
    ParStyle = S;
    if (OnProgress && L.fCount % kProgressParStep == 0) ReportProgress();
}

// Appended in place: the record is written whole, so the slot needs no zeroing. Blocks
// never move, so the next slot is only looked up when a block is entered.
void TParagraphsList::TLoad::AppendRecord(ParInfo& r) {
    if (SlotsLeft == 0) {
        if (L.fCount >= L.fCapacity) {
            try {
                // Grown by an eighth at a time, not a block at a time: every growth reallocates
                // the table of blocks, and a table regrown by one entry per block leaves a
                // trail of freed tables in the heap (about 17 MB for 3 million paragraphs).
                L.SetCapacity(L.fCount + L.fCount / kRecordGrowthDiv + 1);
            } catch (...) {
                ReleaseParInfo(r);
                throw;
            }
        }
        const TSlotRun Run = L.Locate(L.fCount);
        NextSlot = Run.Block + size_t(Run.Offset) * SlotSpace;
        SlotsLeft = Run.End - Run.Offset;
    }
    *reinterpret_cast<pParInfo>(NextSlot) = r;
    NextSlot += SlotSpace;
    --SlotsLeft;
    L.CountWrittenSlots(1);
}

void TParagraphsList::TLoad::ReportProgress() {
    const uint64_t Now = GetTickCount64();
    if (Now < Deadline) return;
    L.fLoadPosition = ClampPos(Stream->Position());
    Deadline = Now + Interval;
    OnProgress(&L);
}

// Replaces the current buffer, whose first Keep characters are still needed, by an
// exact-size copy and points the paragraphs read into it at the copy.
void TParagraphsList::TLoad::ShrinkBuffer(int32_t Keep) {
    PChar Copy = ksStrAlloc(Keep);
    std::memcpy(Copy, Buf, size_t(Keep) * sizeof(Char));
    for (int32_t i = FirstParOfBuf; i < L.fCount; ++i) {
        pParInfo r = L.ParAt(i);
        r->ParText = Copy + (r->ParText - Buf);
    }
    ksStrFree(Buf);
    Buf = Copy;
    L.fBufferList[BufIndex].Buf = Copy;
    Cap = Keep - 1;
}

void TParagraphsList::TLoad::OpenFirstBuffer() {
    Cap = kLoadChunk;
    L.fBufferList.push_back(TBufferRecord{nullptr, 0, 0});
    BufIndex = L.fBufferList.size() - 1;
    Buf = ksStrAllocShared(Cap + 1);
    L.fBufferList[BufIndex].Buf = Buf;
    Filled = Reader.Fill(Buf, Cap);
}

// Walks what is read of the buffer: breaks end paragraphs (a CR LF or LF CR pair is one
// break), style codes move the running style, a NUL ends the text or is replaced.
void TParagraphsList::TLoad::ScanBuffer() {
    while (j < Filled) {
        const Char c = Buf[j];
        if (c > 25) {
            P = 0;
            j = SkipOrdinary(Buf, j + 1, Filled);
            continue;
        }
        if (c == 0) {
            if (NullReplacement == 0) {
                StoppedAtNull = true;
                return;
            }
            // The replacement is looked at like any character read.
            Buf[j] = NullReplacement;
            continue;
        }
        if (c == 10 || c == 13) {
            if (j == k && P != 0 && P != c) {
                Buf[j] = 0;
                k = j + 1;
                LineBreak = c == 10 ? ksbCRLF : ksbLFCR;
                P = 0;
            } else {
                LineBreak = c == 10 ? ksbLF : ksbCR;
                P = c;
                AddParagraph(j, false);
                k = j + 1;
            }
            ++j;
            continue;
        }
        if (StaticFmt) XORStyleCode(S, c);
        P = 0;
        ++j;
    }
}

// Fills the rest of a buffer that is not full; false at the end of the input.
bool TParagraphsList::TLoad::ReadMore() {
    const int32_t n = Reader.Fill(Buf + Filled, Cap - Filled);
    if (n == 0) return false;
    Filled += n;
    return true;
}

// The buffer is full: the unfinished paragraph moves to a new one. The room grows with the
// paragraph, so that one long paragraph is copied a logarithmic number of times, not once
// per chunk read. False at the end of the input.
bool TParagraphsList::TLoad::MoveToLargerBuffer() {
    const int32_t Unfinished = j - k;
    if (int64_t(Unfinished) + kLoadChunk + 1 > kMaxPos) RaiseTextTooLong();
    const int64_t NewCap = std::min(int64_t(Unfinished) + std::max(Unfinished, kLoadChunk), kMaxPos - 1);
    PChar NewBuf = ksStrAllocShared(int32_t(NewCap) + 1);
    int32_t n = 0;
    try {
        n = Reader.Fill(NewBuf + Unfinished, kLoadChunk);
        if (n > 0 && k > 0) L.fBufferList.push_back(TBufferRecord{NewBuf, 0, 0});
    } catch (...) {
        ksStrFree(NewBuf);
        throw;
    }
    if (n == 0) {
        ksStrFree(NewBuf);
        return false;
    }
    if (Unfinished > 0) std::memcpy(NewBuf, Buf + k, size_t(Unfinished) * sizeof(Char));
    if (k > 0) {
        // The old buffer keeps its place in the list, the new one follows it.
        if (k < Cap - Cap / 8) ShrinkBuffer(k + 1);
        BufIndex = L.fBufferList.size() - 1;
    } else {
        ksStrFree(Buf);
        L.fBufferList[BufIndex].Buf = NewBuf;
    }
    Buf = NewBuf;
    Cap = int32_t(NewCap);
    Filled = Unfinished + n;
    j = Unfinished;
    k = 0;
    FirstParOfBuf = L.fCount;
    return true;
}

// The last paragraph, the buffer's unused room, and where the stream was left.
void TParagraphsList::TLoad::EndOfText() {
    AddParagraph(j, true);
    // A buffer mostly left empty (a short text, the end of a long one) is not kept whole.
    if (j + 1 < Cap - Cap / 8) ShrinkBuffer(j + 1);
    if (StoppedAtNull) {
        L.fLoadStoppedAtNull = true;
        const int64_t Consumed = Reader.Delivered() - (Filled - j);
        Stream->SetPosition(Reader.Start() + Consumed * Reader.BytesPerChar());
    }
    L.fLoadOddLastByte = Reader.OddLastByte() && !StoppedAtNull;
    L.fLoadPosition = ClampPos(Stream->Position());
}

void TParagraphsList::TLoad::Run() {
    OpenFirstBuffer();
    for (;;) {
        ScanBuffer();
        if (StoppedAtNull) break;
        if (Filled < Cap ? !ReadMore() : !MoveToLargerBuffer()) break;
    }
    EndOfText();
}

// Leaves the store sound whether the load ended or failed.
void TParagraphsList::TLoad::Finish() {
    if (L.fCount == 0) {
        // The store always holds a paragraph, even after a failed load.
        ParInfo Empty;
        Empty.ParState = {kspOwnTextBuffer};
        L.Add(&Empty);
        L.fTextLen = 0;
    }
    // The capacity grown ahead in steps is given back: only whole unused blocks go.
    if (L.fCapacity > L.fCount) L.SetCapacity(L.fCount);
    // A failed read can leave the last paragraph read counted with a break after it.
    pParInfo LastPar = L.ParAt(L.fCount - 1);
    L.fTextLen = LastPar->StartOffset + GetParLength(*LastPar);
    L.fModified = false;
    L.fModStartPar = 0;
    L.fModStartLine = 0;
    L.fModStopPar = L.fCount - 1;
    L.fModLinesOffset = 0;
    L.fLastStartStopParsed = -1;
    L.fUpdateStartPar = 0;
    L.fUpdateStopPar = L.fCount - 1;
    L.fTrueLineCount = L.fCount;
    L.fVisibleLineCount = L.fCount;
}

void TParagraphsList::LoadFromStream(TStream* Stream, bool Ascii, Char NullReplacement, bool DiscardTrailingSpaces,
                                     TkssLineBreak& LineBreak, const TNotifyEvent& OnProgress, uint32_t Interval) {
    // The text is rebuilt from nothing; the control cleans up before, this keeps the
    // store sound when it did not.
    if (fCount > 0 || !fBufferList.empty()) CleanUp();
    fTextLen = 0;
    fLoadStoppedAtNull = false;
    fLoadOddLastByte = false;
    fLoadPosition = 0;
    TLoad Load(*this, Stream, Ascii, NullReplacement, DiscardTrailingSpaces, LineBreak, OnProgress, Interval);
    try {
        Load.Run();
    } catch (...) {
        Load.Finish();
        throw;
    }
    Load.Finish();
}

void TParagraphsList::SaveToStream(TStream* Stream, bool Ascii, bool StripCodes, bool DiscardTrailingSpaces,
                                   TkssLineBreak LineBreak, const TNotifyEvent& OnProgress, uint32_t Interval) {
    static constexpr Char Breaks[4][2] = {{13, 10}, {10, 13}, {13, 0}, {10, 0}};
    const Char* B = Breaks[LineBreak <= ksbLF ? LineBreak : ksbCRLF];
    const size_t BLen = B[1] ? 2 : 1;
    const bool Strip = fStaticFormat && StripCodes;

    TByteWriter Out(Stream);
    auto Put = [&](PCChar t, size_t n) {
        if (n == 0) return;
        if (Ascii)
            Out.Put8(t, n);
        else
            Out.Put16(t, n);
    };

    uint64_t Last = OnProgress ? GetTickCount64() : 0;
    std::u16string Scratch;
    fSavePosition = 0;
    for (int32_t i = 0; i < fCount; ++i) {
        const ParInfo& r = *ParAt(i);
        PCChar t = r.ParText;
        int32_t L = t ? GetParLength(r) : 0;
        if (Strip && L > 0 && HasStyleCode(t, L)) {
            Scratch.assign(t, size_t(L));
            StripCancellingCodes(Scratch);
            t = Scratch.data();
            L = int32_t(Scratch.size());
        }
        if (DiscardTrailingSpaces)
            while (L > 0 && IsBlank(t[L - 1])) --L;
        Put(t, size_t(L));
        if (i + 1 < fCount) Put(B, BLen);
        if (OnProgress) {
            uint64_t Now = GetTickCount64();
            if (Now - Last > Interval) {
                fSavePosition = i;
                OnProgress(this);
                Last = Now;
            }
        }
    }
    Out.Flush();
    fSavePosition = fCount;
    if (OnProgress) OnProgress(this);
}

// ---------------------------------------------------------------------------------------
// The control base's load and save: the store's, with the control's settings.

void TKestoMemoBase::LoadFromStream(TStream* Stream, bool Ascii) {
    BeginUpdate();
    TkssLineBreak Found = TkssLineBreak(fLineBreakKind);
    auto After = [&]() {
        fMaxLineWidth = 0;
        fMaxLineNumber = -1;
        fBaseCaret = 0;
        fBaseSelLength = 0;
        InvalidateNavigators(0);
        EndUpdate();
    };
    try {
        fParagraphs->CleanUp();
        fParagraphs->LoadFromStream(Stream, Ascii, NullReplacement(), fOptions.Contains(ksoDiscardTrailingSpaces),
                                    Found, TNotifyEvent(), fProgressInterval);
    } catch (...) {
        After();
        throw;
    }
    if (fOptions.Contains(ksoAutoLineBreak)) fLineBreakKind = uint8_t(Found);
    After();
}

void TKestoMemoBase::SaveToStream(TStream* Stream, bool Ascii) {
    fParagraphs->SaveToStream(Stream, Ascii, StripStrayCtrlCodes(), fOptions.Contains(ksoDiscardTrailingSpaces),
                              TkssLineBreak(fLineBreakKind), TNotifyEvent(), fProgressInterval);
}

}  // namespace kesto
