// Paragraph, line and dynamic-attribute records of the text store, the inline style codes,
// the chunked record array TDynArray2, the line-list view TLinesList and the free record
// functions every part of the editor uses to read and write paragraphs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"
#include "support/store/BlockPool.h"

namespace kesto {

class TParagraphsList;
class TKestoNavigator;

// Messages of the store's errors.
inline constexpr const char16_t* ksTextTooLongMsg = u"Text too long";
inline constexpr const char16_t* ksInternalErrorMsg = u"Internal KestoMemo error";

// Raised before any change is made when a text or a paragraph would outgrow 32-bit positions.
KESTO_DECLARE_EXCEPTION(ETextTooLong, Exception)

[[noreturn]] void RaiseTextTooLong();
[[noreturn]] void RaiseListIndexError();  // ERangeError "List index out of bounds"

// ---------------------------------------------------------------------------------------
// Style sets and state bytes

enum TKestoFontStyle : uint8_t {
    kfsBold,       // bit 0, code 2
    kfsItalic,     // bit 1, code 1
    kfsUnderline,  // bit 2, code 21
    kfsStrikeOut,  // bit 3, no code
    kfsHighlight,  // bit 4, code 3
    kfsAltFont     // bit 5, code 4
};
using TKestoFontStyles = Set<TKestoFontStyle, uint8_t>;

enum TParState : uint8_t {
    kspHasExtra,
    kspOwnTextBuffer,
    kspFormatted,
    kspSSDone,
    kspKeywDone,
    kspParseAll,
    kspNoWrap,
    kspHidden
};
using TParStates = Set<TParState, uint8_t>;

enum TBlockState : uint8_t {
    ksbLevel1,
    ksbLevel2,
    ksbLevel4,
    ksbLevel8,
    ksbLevel16,
    ksbCollapsed,
    ksbEndBlock,
    ksbStartBlock
};
using TBlockStates = Set<TBlockState, uint8_t>;
inline constexpr uint8_t ksbLevelMask = 0x1F;

enum dInfoCollpsState : uint8_t { ksdCollapsible, ksdCollapsed };
using dInfoCollpsStates = Set<dInfoCollpsState, uint8_t>;

// Bits of DynInfoRec::DynStyle above the six font-style bits.
inline constexpr uint8_t ksDynContentDependent = 0x40;  // bit 6
inline constexpr uint8_t ksDynActive = 0x80;            // bit 7
inline constexpr uint8_t ksDynLevelRecord = 0xC0;       // bits 6 and 7: a level record

// Colour meaning "no paragraph colour" besides -1 (the platform's clNone).
inline constexpr int32_t ksColorNone = 0x1FFFFFFF;

// ---------------------------------------------------------------------------------------
// Style code characters

// Codes 1, 2, 3, 4 and 21; tested as "below 26, then a 32-bit mask".
inline constexpr uint32_t ksStyleCodeMask = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 21);
// Characters without width for column counting: the style codes and tab.
inline constexpr uint32_t ksZeroWidthMask = ksStyleCodeMask | (1u << 9);

inline constexpr bool IsStyleCode(Char Ch) { return Ch < 26 && ((ksStyleCodeMask >> Ch) & 1u) != 0; }
inline constexpr bool IsZeroWidthChar(Char Ch) { return Ch < 26 && ((ksZeroWidthMask >> Ch) & 1u) != 0; }

// Toggles the style bit of code Ch (1, 2, 3, 4, 21); any other character leaves Style alone.
inline void XORStyleCode(TKestoFontStyles& Style, Char Ch) {
    if (Ch >= 26) return;
    switch (Ch) {
        case 1: Style = TKestoFontStyles::FromBits(Style.Bits() ^ 0x02); break;
        case 2: Style = TKestoFontStyles::FromBits(Style.Bits() ^ 0x01); break;
        case 3: Style = TKestoFontStyles::FromBits(Style.Bits() ^ 0x10); break;
        case 4: Style = TKestoFontStyles::FromBits(Style.Bits() ^ 0x20); break;
        case 21: Style = TKestoFontStyles::FromBits(Style.Bits() ^ 0x04); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Block-relative position fields

// The paragraph store keeps its records in 32 KB blocks taken from one reserved address
// range, and a table beside that range holds two biases per block, one for StartOffset and
// one for StartLine. Inside such a block a field stores its value minus the block's bias, so
// shifting every later paragraph after an edit adds to two numbers per block instead of
// rewriting millions of records. A field tells by its own address whether it lives in such
// a block or in a copy elsewhere (which holds the plain value).
inline constexpr uintptr_t ksRecordBlockBytes = 32768;
// Set once while the program starts (or by the first block made during static
// initialisation) and never changed afterwards, so every thread may read them freely.
extern uintptr_t ksBlockArenaBase;
extern uintptr_t ksBlockArenaSize;
extern int32_t* ksBlockBiasTable;

// The two biases of the block holding P, or null when P is not inside a biased block.
inline int32_t* ksBlockBiases(const void* P) {
    const uintptr_t d = reinterpret_cast<uintptr_t>(P) - ksBlockArenaBase;
    if (d >= ksBlockArenaSize) return nullptr;
    return ksBlockBiasTable + 2 * (d / ksRecordBlockBytes);
}

// A 32-bit position field read and written as a plain number; Field picks the bias (0 for
// StartOffset, 1 for StartLine). Arithmetic wraps like the stored 32-bit value would.
template <int Field>
class TBlockRelative {
public:
    TBlockRelative() { Set(0); }
    explicit TBlockRelative(int32_t v) { Set(v); }
    TBlockRelative(const TBlockRelative& o) { Set(o.Get()); }
    TBlockRelative& operator=(const TBlockRelative& o) {
        Set(o.Get());
        return *this;
    }
    TBlockRelative& operator=(int32_t v) {
        Set(v);
        return *this;
    }
    operator int32_t() const { return Get(); }
    TBlockRelative& operator+=(int32_t d) {
        fStored = int32_t(uint32_t(fStored) + uint32_t(d));
        return *this;
    }
    TBlockRelative& operator-=(int32_t d) {
        fStored = int32_t(uint32_t(fStored) - uint32_t(d));
        return *this;
    }
    TBlockRelative& operator++() { return *this += 1; }
    TBlockRelative& operator--() { return *this -= 1; }
    int32_t operator++(int) {
        int32_t v = Get();
        *this += 1;
        return v;
    }
    int32_t operator--(int) {
        int32_t v = Get();
        *this -= 1;
        return v;
    }

    int32_t Get() const { return int32_t(uint32_t(fStored) + uint32_t(Bias())); }
    void Set(int32_t v) { fStored = int32_t(uint32_t(v) - uint32_t(Bias())); }

private:
    int32_t Bias() const {
        const int32_t* b = ksBlockBiases(this);
        return b ? b[Field] : 0;
    }
    int32_t fStored;
};
using TStartOffsetField = TBlockRelative<0>;
using TStartLineField = TBlockRelative<1>;

// ---------------------------------------------------------------------------------------
// Records

// One display line of a paragraph.
struct LineInfo {
    int32_t Start = 0;
    int32_t Stop = 0;
    int32_t LineWidth = 0;
    int32_t TotalWidth = 0;
    int32_t TotalColumns = 0;
    int32_t Spaces = 0;
    int32_t JustifyStart = 0;
    uint32_t StartDynNb = 0;
    // The two one-byte fields last, so that the record takes 36 bytes, not 40.
    TKestoFontStyles StartAttrib;
    bool Hidden = false;
    friend bool operator==(const LineInfo&, const LineInfo&) = default;
};
static_assert(sizeof(LineInfo) == 36, "line records must stay 36 bytes");
using pLineInfo = LineInfo*;

// A dynamic attribute change point. As a paragraph's start attribute, DynOffset is the
// number of paragraphs sharing the record.
struct DynInfoRec {
    int32_t DynOffset = 0;
    uint8_t DynStyle = 0;
    int8_t Level = 0;
    int8_t CollpsLevel = 0;
    dInfoCollpsStates CollpsState;
    int32_t Backgnd = -1;
    int32_t Foregnd = -1;
    int32_t Context = 0;
    int16_t Cursor = 0;
    int16_t KeyIndex[16] = {};
    // Klen overlays these two: StartKlen in the low half, StopKLen in the high half.
    uint16_t StartKlen = 0;
    uint16_t StopKLen = 0;

    uint32_t Klen() const { return uint32_t(StartKlen) | (uint32_t(StopKLen) << 16); }
    void SetKlen(uint32_t v) {
        StartKlen = uint16_t(v & 0xFFFF);
        StopKLen = uint16_t(v >> 16);
    }
    bool IsActive() const { return (DynStyle & ksDynActive) != 0; }
    bool operator==(const DynInfoRec& o) const;
};
using pDynInfoRec = DynInfoRec*;
using TDynInfoArray = std::vector<DynInfoRec, TksRecordAllocator<DynInfoRec>>;

// The process-wide record standing for "no dynamic attribute". Never counted, never freed,
// never copied into a paragraph's code list; nothing may write to it.
extern DynInfoRec ksDefaultDynInfo;

// The extended part of a paragraph. 16-byte aligned: its address is stored shifted by 4.
struct alignas(16) ParExtraInfo {
    static void* operator new(size_t n) { return ksRecordAlloc(n); }
    static void operator delete(void* p, size_t n) { ksRecordFree(p, n); }

    // Ordered so that no padding is needed: 128 bytes (one in two paragraphs of highlighted
    // code has one).
    int32_t Foregnd = -1;
    int32_t Backgnd = -1;
    int32_t ParLength = 0;
    LineInfo FirstLine;
    uint32_t BlocksCollapsed = 0;  // bit L-2: block of level L collapsed
    int32_t HiddenLinesBefore = 0;
    pDynInfoRec StartDynAttrib = &ksDefaultDynInfo;
    TObject* pObject = nullptr;    // attached by the application, not owned
    std::vector<LineInfo> Lines;  // display lines 2..n
    TDynInfoArray DynCodes;       // in non-decreasing DynOffset order
    uint8_t StartBlockCount = 0;
    uint8_t StopBlockCount = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(ParExtraInfo) == 128, "extended records must stay 128 bytes");
using pParExtraInfo = ParExtraInfo*;

// The paragraph record, 24 bytes on 64-bit machines. The variant part holds either the
// compact pair (ParLength, LineWidth) or the address of the extended record. A 64-bit
// address does not fit in two 16-bit fields, so the extended form stores the address
// shifted right by 4 (extended records are 16-byte aligned) in 48 bits: ExtraBits (which
// would otherwise be alignment padding) and the storage of the two 16-bit fields. This
// keeps every record 24 bytes instead of 32, which matters with millions of paragraphs.
// Always read the length and width through GetParLength / GetFirstLine.
struct ParInfo {
    PChar ParText = nullptr;
    TStartOffsetField StartOffset;  // read and written as a plain int32_t
    TStartLineField StartLine;
    TParStates ParState;
    TBlockStates BlockState;
    uint16_t ExtraBits = 0;  // low 16 bits of the shifted extended address; 0 if compact
    uint16_t ParLength = 0;  // compact form only
    uint16_t LineWidth = 0;  // compact form only

    bool HasExtra() const { return ParState.Contains(kspHasExtra); }
    // The extended record; valid only while HasExtra().
    pParExtraInfo ParExtra() const {
        uint64_t v = uint64_t(ExtraBits) | (uint64_t(ParLength) << 16) | (uint64_t(LineWidth) << 32);
        return reinterpret_cast<pParExtraInfo>(uintptr_t(v << 4));
    }
    // Stores the address in the variant part (overwriting the compact pair).
    void SetParExtraAddress(pParExtraInfo P);
};
using pParInfo = ParInfo*;
static_assert(sizeof(void*) != 8 || sizeof(ParInfo) == 24, "paragraph records must stay 24 bytes");

// One shared text buffer made by loading; many paragraphs point into it.
// Buf is allocated with ksStrAlloc and freed by the store's CleanUp.
struct TBufferRecord {
    PChar Buf = nullptr;
    int32_t FreeSpace = 0;
    int32_t StopIndex = 0;
};

// ---------------------------------------------------------------------------------------
// TDynArray2: fixed-size records in 32768-byte blocks; growing never moves a record.
//
// Records lie in the blocks in index order. While every block but the last is full (the
// layout that loading and appending make), record i is found by one division. A record
// inserted or removed in the middle would then move every later record one slot, so the
// first such change gives every block a count of its own instead: the change moves records
// inside one block (or splits it, or joins it with the next), and later blocks only change
// the index of their first record. Records before a change never move.

class TDynArray2 : public TPersistent {
public:
    static constexpr int32_t BlockBytes = 32768;

    TDynArray2();
    ~TDynArray2() override;

    int32_t Count() const { return fCount; }
    // Below the count the records beyond are forgotten (subclasses release what they own);
    // above it the new records are zero-filled. n < 0 counts as 0.
    virtual void SetCount(int32_t n);
    int32_t Capacity() const { return fCapacity; }
    // Never below Count: records in use are never dropped. Keeps at least one block.
    void SetCapacity(int32_t n);
    int16_t ElementSpace() const { return fElementSpace; }
    int16_t ElementSize() const { return fElementSize; }
    int16_t ElementsPerBuffer() const { return fElementsPerBuffer; }

    // Address of record i; ERangeError "List index out of bounds" unless 0 <= i < Count.
    void* GetPointer(int32_t i) const;
    // Appends a copy of ElementSize bytes of Item; returns the new index.
    int32_t Add(const void* Item);

    // Calls Run(First, N) for records From .. To-1 in order, once per stretch of records
    // that lie side by side in one block (ElementSpace bytes apart).
    template <class TRun>
    void ForEachRun(int32_t From, int32_t To, TRun&& Run) const {
        while (From < To) {
            const TSlotRun r = Locate(From);
            const int32_t n = std::min(r.End - r.Offset, To - From);
            Run(r.Block + size_t(r.Offset) * size_t(fElementSpace), n);
            From += n;
        }
    }
    // Whether every block but the last holds as many records as fit (lookups by division).
    bool Packed() const { return fFill.empty(); }

protected:
    // Subclass constructors: record size and alignment step (space = size rounded up).
    void SetElementSizes(int16_t Size, int16_t AlignStep);
    // Where slot i (i < Capacity) lies: its block, the block's place in fList, its index
    // in the block, and the end of the slots of consecutive indexes in that block (those
    // from Offset up to End follow i; those from 0 up to Offset precede it).
    struct TSlotRun {
        uint8_t* Block;
        size_t BlockIndex;
        int32_t Offset;
        int32_t End;
    };
    TSlotRun Locate(int32_t i) const {
        if (fFill.empty()) {
            const int32_t per = fElementsPerBuffer;
            return {fList[size_t(i / per)], size_t(i / per), i % per, per};
        }
        const size_t h = fHint.load(std::memory_order_relaxed);  // a walk stays in one block
        if (h < fFill.size()) {
            const int32_t o = i - fFirst[h];
            if (o >= 0 && o < fFill[h]) return {fList[h], h, o, fFill[h]};
        }
        return LocateFilled(i);
    }
    // Unchecked address of slot i (i < Capacity).
    uint8_t* Slot(int32_t i) const {
        const TSlotRun r = Locate(i);
        return r.Block + size_t(r.Offset) * size_t(fElementSpace);
    }
    // Replaces the OldN records at At by NewN slots: slots At .. At+min-1 keep what they
    // hold, the records after the range follow it, new slots are zero-filled. What the
    // dropped records own is the caller's to release first.
    void ReplaceSlots(int32_t At, int32_t OldN, int32_t NewN);
    // The N slots after the last record were written in place: they become records.
    void CountWrittenSlots(int32_t N) {
        if (fFill.empty())
            fCount += N;
        else
            GrowFilled(N, false);
    }
    // Forgets every record without releasing anything (the subclass did); blocks stay.
    void ForgetRecords();
    // Moves Count records from index Src to index Dst (ranges may overlap; both < Capacity).
    void MoveRecords(int32_t Dst, int32_t Src, int32_t Count);
    // Zero-fills records From .. To-1 (block-relative fields then read 0).
    void ZeroRecords(int32_t From, int32_t To);
    // Declares two consecutive TBlockRelative fields (bias 0, then bias 1) at byte FieldAt
    // of every record; blocks then come from the biased block range. Call before the first
    // block is allocated.
    void SetBlockRelativeFields(int16_t FieldAt);
    // Adds D0 / D1 to the block-relative fields of records From .. Count-1: the records of
    // From's block are rewritten, every later block only has its biases changed.
    void ShiftBlockRelative(int32_t From, int32_t D0, int32_t D1);

    int16_t fElementSize = 0;
    int16_t fElementSpace = 0;
    std::vector<uint8_t*> fList;  // block addresses: the blocks in use, then spare ones
    int32_t fCount = 0;
    int32_t fCapacity = 0;
    int16_t fElementsPerBuffer = 0;
    int16_t fRelativeAt = -1;  // byte offset of the block-relative fields, -1: none

private:
    uint8_t* NewBlock();
    void FreeBlock(uint8_t* B);
    // Re-bases the block-relative fields of n records at Rec, copied raw from where the
    // biases were From, to the biases of the block they now live in.
    void Rebase(uint8_t* Rec, int32_t n, const int32_t* From);
    const int32_t* BiasesOf(const uint8_t* Block) const;
    size_t UsedBlocks() const;
    void RecountCapacity();

    // Blocks with counts of their own (RecordBlocks.cpp).
    TSlotRun LocateFilled(int32_t i) const;
    size_t FindBlock(int32_t i) const;
    void Unpack();
    void Renumber(size_t From);
    void InsertSlots(int32_t At, int32_t N);
    void InsertSplitting(size_t B, int32_t O, int32_t N);
    void DeleteSlots(int32_t At, int32_t N);
    void DropEmptyBlocks(size_t From, size_t To);
    void JoinSmallNeighbours(int32_t At);
    void JoinNext(size_t B);
    void GrowFilled(int32_t N, bool Zero);
    void ShrinkFilled(int32_t N);
    void SetCapacityFilled(int32_t n);
    void TakeBlockAt(size_t Where);
    void ZeroSlots(uint8_t* First, int32_t n);

    std::vector<int32_t> fFill;   // records in each block in use; empty while packed
    std::vector<int32_t> fFirst;  // index of the first record of each block in use
    mutable std::atomic<size_t> fHint{0};  // the block of the last lookup
};

// ---------------------------------------------------------------------------------------
// TLinesList: one paragraph's display lines as one list (line 0 = FirstLine or the line
// implied by the compact form, line k = Lines[k-1]).

class TLinesList : public TObject {
public:
    pParInfo LLPar = nullptr;

    int32_t Count() const;
    // n <= 0 counts as 1; a compact paragraph with n = 1 stays compact.
    void SetCount(int32_t n);
    // ERangeError unless 0 <= i < Count. Line 0 of a compact paragraph is the list's own
    // copy: write it back with SetFirstLine.
    pLineInfo GetLinesPointer(int32_t i);
    LineInfo GetItem(int32_t i);
    void SetItem(int32_t i, const LineInfo& Line);
    int32_t Add(const LineInfo& Line);

private:
    LineInfo fFirstLine;
};

// ---------------------------------------------------------------------------------------
// Text buffers. A buffer records its capacity in front of the text (ksStrBufSize).

// A buffer for Size characters (null when Size < 1); its contents are not initialised.
PChar ksStrAlloc(int32_t Size);
// The same for the large buffers loading shares among paragraphs (from 2 MB chunks made
// present ahead of the loader); freed with ksStrFree like any other.
PChar ksStrAllocShared(int32_t Size);
void ksStrFree(PChar P);  // null is ignored
// Capacity in characters of a buffer from ksStrAlloc; 0 for null.
int32_t ksStrBufSize(PCChar P);
// The store's buffer size for a text of Len characters: Len + Len div 64 + 1, computed in
// 64 bits; raises "Text too long" when it does not fit a signed 32-bit number.
int32_t ksGrownBufSize(int64_t Len);

// ---------------------------------------------------------------------------------------
// Record functions

void SetParExtras(ParInfo& Par);
// Releases everything a paragraph owns (own text buffer, start attribute reference,
// extended record) and leaves it an empty compact record with its positions kept.
void ReleaseParInfo(ParInfo& Par);

inline int32_t GetParLength(const ParInfo& Par) {
    return Par.HasExtra() ? Par.ParExtra()->ParLength : int32_t(Par.ParLength);
}
void SetParLength(ParInfo& Par, int32_t n);

inline int32_t GetDynCount(const ParInfo& Par) {
    return Par.HasExtra() ? int32_t(Par.ParExtra()->DynCodes.size()) : 0;
}
void SetDynCount(ParInfo& Par, int32_t n);
// The paragraph's codes (writes change the paragraph); empty for a compact paragraph.
std::span<DynInfoRec> GetDynArray(const ParInfo& Par);
void SetParDyns(ParInfo& Par, TDynInfoArray Dyns);

inline pDynInfoRec GetStartDynAttrib(const ParInfo& Par) {
    return Par.HasExtra() ? Par.ParExtra()->StartDynAttrib : &ksDefaultDynInfo;
}
void SetStartDynAttrib(ParInfo& Par, pDynInfoRec Rec, bool Copy);
void RemoveRef(pDynInfoRec Rec);
// A heap record for sharing as a start attribute: a copy of Source with count 0.
pDynInfoRec NewSharedDynAttrib(const DynInfoRec& Source);

inline int32_t GetLineCount(const ParInfo& Par) {
    return Par.HasExtra() ? int32_t(Par.ParExtra()->Lines.size()) + 1 : 1;
}
LineInfo GetFirstLine(const ParInfo& Par);
inline int32_t GetFirstLineWidth(const ParInfo& Par) {
    return Par.HasExtra() ? Par.ParExtra()->FirstLine.LineWidth : int32_t(Par.LineWidth);
}
void SetFirstLine(ParInfo& Par, const LineInfo& Line);
inline TKestoFontStyles GetStartAttrib(const ParInfo& Par) {
    return Par.HasExtra() ? Par.ParExtra()->FirstLine.StartAttrib : TKestoFontStyles();
}
void SetStartAttrib(ParInfo& Par, TKestoFontStyles s);

int32_t kssGetParForegnd(const ParInfo& Par);
int32_t kssGetParBackgnd(const ParInfo& Par);
void kssSetParForegnd(ParInfo& Par, int32_t c);
void kssSetParBackgnd(ParInfo& Par, int32_t c);

// Attached object (not owned); attaching a non-null object extends the paragraph.
TObject* GetParObject(const ParInfo& Par);
void SetParObject(ParInfo& Par, TObject* Obj);

// Static block levels.
inline int32_t GetParLevel(const ParInfo& Par) { return Par.BlockState.Bits() & ksbLevelMask; }
void SetParLevel(ParInfo& Par, int32_t Level);  // 0..31, other bits kept
bool kssGetParCollapsed(const ParInfo& Par, int32_t Level);
void SetParCollapsed(ParInfo& Par, int32_t Level, bool Collapsed);
bool ParCollapsedUpTo(const ParInfo& Par, int32_t Level);
int32_t kssGetParBlockStartLevel(const ParInfo& Par);
int32_t kssGetParBlockEndLevel(const ParInfo& Par);
void SetParBlockStartLevel(ParInfo& Par, int32_t K);
void SetParBlockEndLevel(ParInfo& Par, int32_t K);
void kssGetParLevels(const ParInfo& Par, const LineInfo& Line, int32_t& StartLevel, int32_t& EndLevel,
                     int32_t& BarLevel, bool& Collapsed);

// Par null means record ParNb of List.
void MakeOwnTextBuffer(TParagraphsList* List, int32_t ParNb, pParInfo Par);

inline int16_t DynToLevel(const DynInfoRec& Rec) {
    return (Rec.DynStyle & ksDynLevelRecord) == ksDynLevelRecord ? int16_t(Rec.Level) : int16_t(-1);
}
inline int32_t DynToContext(const DynInfoRec& Rec) { return Rec.IsActive() ? Rec.Context : 0; }
inline int32_t DynToCollapseLevel(const DynInfoRec& Rec) { return Rec.IsActive() ? int32_t(Rec.CollpsLevel) : 0; }

String StripCodes(StringView S);

// Drops the cached dynamic-code number and paragraph line of every navigator in List
// (the control's navigator list) that is located, stands at or after FromPos and lies in
// a paragraph up to ToPar.
void InvalidateNavs(TList* List, int32_t FromPos, int32_t ToPar);

PChar ksStrScan(PChar P, Char Ch);
PCChar ksStrScan(PCChar P, Char Ch);
inline uint8_t ksChar(Char Ch) { return Ch <= 254 ? uint8_t(Ch) : uint8_t(255); }
void ksCharUpper(PChar P);
void ksRect16(TRect& R);
inline int32_t ksMaxOf(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t ksMinOf(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace kesto
