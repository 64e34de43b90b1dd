/*
 * Holds the undo and redo records of a text in one list, split by fLevel: records below it can be
 * undone, those from it onwards redone. Each record is a single character buffer with its start,
 * stop and lock depth in the leading units, followed by the text and a closing zero. An edit calls
 * Record, which drops the redo part and extends the newest record or appends another, and then
 * FinishRecord, which stores where the change ends. fTotalSize counts the units of all listed
 * buffers, so the list must be changed through the methods that adjust it. Load checks a whole
 * saved history before it replaces the current one.
 */
#include "memo/UndoRecords.h"

#include <cstring>
#include <vector>

#include "support/store/Records.h"

namespace kesto {

namespace {

// A 32-bit number takes two units, low half first: 70000 is stored as 0x1170 and 1. WriteInt must
// keep the same order.
int32_t ReadInt(const Char* Buf, int Unit) {
    uint32_t v = uint32_t(Buf[Unit]) | (uint32_t(Buf[Unit + 1]) << 16);
    return static_cast<int32_t>(v);
}

void WriteInt(Char* Buf, int Unit, int32_t Value) {
    const uint32_t v = static_cast<uint32_t>(Value);
    Buf[Unit] = Char(v & 0xFFFF);
    Buf[Unit + 1] = Char(v >> 16);
}

// Writes byte by byte, lowest first, so the saved form does not depend on the machine's byte
// order.
void PutLE32(std::vector<uint8_t>& Out, int32_t Value) {
    const uint32_t v = static_cast<uint32_t>(Value);
    for (int k = 0; k < 4; ++k) Out.push_back(uint8_t(v >> (8 * k)));
}

int32_t ReadLE32(TStream* Stream) {
    uint8_t b[4];
    Stream->ReadBuffer(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                (uint32_t(b[3]) << 24));
}

// Sizes read from a stream are compared with this before memory is taken for them.
int64_t Remaining(TStream* Stream) {
    return Stream->Size() - Stream->Position();
}

// Buffers read from a stream and not yet handed to the history.
struct TLoadedBuffers {
    std::vector<TUndoBuffer> List;
    TLoadedBuffers() = default;
    // A copy would free the same buffers a second time.
    TLoadedBuffers(const TLoadedBuffers&) = delete;
    TLoadedBuffers& operator=(const TLoadedBuffers&) = delete;
    ~TLoadedBuffers() {
        for (TUndoBuffer B : List) TksUndoHistory::FreeBuffer(B);
    }
};

// One record's buffer of Units units, read as little-endian units and checked on its own.
TUndoBuffer ReadRecordBuffer(TStream* Stream, int32_t Units, TLoadedBuffers& Into) {
    std::vector<uint8_t> Bytes(size_t(Units) * 2);
    Stream->ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
    Char* Buf = ksStrAlloc(Units);
    // The list owns the buffer from here on, so the throws below do not leak it. Load has reserved
    // room for all records, so this call does not have to allocate.
    Into.List.push_back(Buf);
    for (int32_t k = 0; k < Units; ++k) Buf[k] = Char(Bytes[2 * size_t(k)] | (Bytes[2 * size_t(k) + 1] << 8));
    // The text is replayed as a zero-terminated string, so a zero inside it would cut it.
    if (Buf[Units - 1] != 0) throw EReadError(undomsg::BadTerminator);
    for (int32_t k = ksUndoHeaderUnits; k < Units - 1; ++k)
        if (Buf[k] == 0) throw EReadError(undomsg::BadTerminator);
    // The upper bound of the range is not known here, as it depends on the text's length at that
    // step. CheckReplay tests it.
    const int32_t Start = TksUndoHistory::GetStart(Buf), Stop = TksUndoHistory::GetStop(Buf);
    if (Start < 0 || Stop < Start || TksUndoHistory::GetLockCount(Buf) < 0)
        throw EReadError(undomsg::BadRecord);
    return Buf;
}

// Follows the text length through every undo step (newest first) and every redo step
// (oldest first): each record's range must lie inside the text it is applied to.
void CheckReplay(const std::vector<TUndoBuffer>& List, int32_t Level, int32_t TextLength) {
    // Replacing units 10 to 14 of a 100-unit text by one unit gives 100 + 1 - 4 = 97, the length
    // that the next record has to fit. The sum is kept in 64 bits so that it can be compared with
    // the 32-bit limit.
    const auto Step = [](TUndoBuffer B, int64_t& Length) {
        const int64_t Start = TksUndoHistory::GetStart(B), Stop = TksUndoHistory::GetStop(B);
        if (Stop > Length) throw EReadError(undomsg::BadOffsets);
        const int64_t TextUnits = TksUndoHistory::BufferUnits(B) - ksUndoHeaderUnits - 1;
        Length += TextUnits - (Stop - Start);
        if (Length > INT32_MAX) throw EReadError(undomsg::BadOffsets);
    };
    int64_t Length = TextLength;
    for (int32_t i = Level - 1; i >= 0; --i) Step(List[size_t(i)], Length);
    // Redo starts again from the present text, not from the length that the undo walk ended with.
    Length = TextLength;
    for (size_t i = size_t(Level); i < List.size(); ++i) Step(List[i], Length);
}

}  // namespace

int32_t TksUndoHistory::GetStart(const Char* Buf) {
    return ReadInt(Buf, 0);
}
int32_t TksUndoHistory::GetStop(const Char* Buf) {
    return ReadInt(Buf, 2);
}
int32_t TksUndoHistory::GetLockCount(const Char* Buf) {
    return ReadInt(Buf, 4);
}
void TksUndoHistory::SetStart(Char* Buf, int32_t Value) {
    WriteInt(Buf, 0, Value);
}
void TksUndoHistory::SetStop(Char* Buf, int32_t Value) {
    WriteInt(Buf, 2, Value);
}
void TksUndoHistory::SetLockCount(Char* Buf, int32_t Value) {
    WriteInt(Buf, 4, Value);
}

// The caller owns the result until it is put in the list. Start, stop and lock depth are 0 until
// they are set.
TUndoBuffer TksUndoHistory::NewBuffer(StringView Text) {
    const int32_t Units = int32_t(Text.size()) + ksUndoHeaderUnits + 1;
    Char* Buf = ksStrAlloc(Units);
    std::memset(Buf, 0, sizeof(Char) * ksUndoHeaderUnits);
    if (!Text.empty())
        std::memcpy(Buf + ksUndoHeaderUnits, Text.data(), sizeof(Char) * Text.size());
    Buf[Units - 1] = 0;
    return Buf;
}

void TksUndoHistory::FreeBuffer(TUndoBuffer Buf) {
    ksStrFree(Buf);
}

int32_t TksUndoHistory::BufferUnits(const Char* Buf) {
    // Allocated exactly (header, text, terminator); the text itself may hold NUL characters.
    return ksStrBufSize(Buf);
}

TksUndoHistory::~TksUndoHistory() {
    Clear();
}

TUndoRecord TksUndoHistory::Item(int32_t Index) const {
    const Char* Buf = static_cast<const Char*>(fList.Items(Index));
    TUndoRecord R;
    R.UndoStart = GetStart(Buf);
    R.UndoStop = GetStop(Buf);
    R.LockCount = GetLockCount(Buf);
    R.UndoText = GetText(Buf);
    return R;
}

TUndoBuffer TksUndoHistory::Buffer(int32_t Index) const {
    return static_cast<TUndoBuffer>(fList.Items(Index));
}

void TksUndoHistory::Clear() {
    // The list holds bare pointers, so the buffers have to be freed before it is emptied.
    for (void* P : fList.List()) FreeBuffer(static_cast<TUndoBuffer>(P));
    fList.Clear();
    fLevel = 0;
    fTotalSize = 0;
}

void TksUndoHistory::RemoveUndo(int32_t Index) {
    TUndoBuffer Buf = Buffer(Index);
    fTotalSize -= BufferUnits(Buf);
    FreeBuffer(Buf);
    fList.Delete(Index);
    // Taking out an undo record moves the later ones down by one, and fLevel has to follow to keep
    // the same border between undo and redo.
    if (Index < fLevel) --fLevel;
}

// Takes over the buffer but leaves fLevel alone, so the record counts as redo until the caller
// raises the level, as Record does, or sets it, as Load does.
void TksUndoHistory::Append(TUndoBuffer Buf) {
    fList.Add(Buf);
    fTotalSize += BufferUnits(Buf);
}

void TksUndoHistory::Put(int32_t Index, TUndoBuffer Buf) {
    fList.Insert(Index, Buf);
    fTotalSize += BufferUnits(Buf);
}

// The old buffer passes to the caller, who has to free it. fLevel stays, as a record turned into
// its inverse keeps its place in the list.
TUndoBuffer TksUndoHistory::Exchange(int32_t Index, TUndoBuffer Buf) {
    TUndoBuffer Old = Buffer(Index);
    fList.SetItems(Index, Buf);
    fTotalSize += BufferUnits(Buf) - BufferUnits(Old);
    return Old;
}

// Unlike RemoveUndo this neither frees the buffer, which the caller now owns, nor adjusts fLevel.
TUndoBuffer TksUndoHistory::Take(int32_t Index) {
    TUndoBuffer Buf = Buffer(Index);
    fTotalSize -= BufferUnits(Buf);
    fList.Delete(Index);
    return Buf;
}

void TksUndoHistory::SetMaxLevel(int32_t Value) {
    if (Value >= 0) {
        // Redo records go first, from the far end, then the oldest undo records. With 5 undo and 3
        // redo records and a new limit of 3, Keep is 5: the three redo records go, then two undo
        // records. A negative value sets no limit.
        const int32_t Keep = fLevel > Value ? fLevel : Value;
        while (Count() > Keep) RemoveUndo(Count() - 1);
        while (fLevel > Value) RemoveUndo(0);
    }
    fMaxLevel = Value;
}

void TksUndoHistory::SetMaxSpace(int32_t Value) {
    // The space is counted in character units, header and terminator included. Zero or less means
    // no limit.
    if (Value > 0) {
        while (Count() > fLevel && fTotalSize > Value) RemoveUndo(Count() - 1);
        while (fTotalSize > Value && Count() > 0) RemoveUndo(0);
    }
    fMaxSpace = Value;
}

TUndoBuffer TksUndoHistory::Record(int32_t Caret, int32_t SelStart, int32_t SelLength,
                                   StringView SelText, int32_t LockDepth) {
    // Callers must expect nullptr, which means that nothing is recorded. FinishRecord accepts it.
    if (fMaxLevel == 0) return nullptr;
    while (Count() > fLevel) RemoveUndo(Count() - 1);

    const bool WasBreak = fBreak;
    // A break holds for one record: it stops this call from extending the previous one, and the
    // next call may join again.
    fBreak = false;
    if (SelLength == 0 && fLevel > 0 && !WasBreak) {
        TUndoBuffer P = Buffer(fLevel - 1);
        // Typing goes on in one record: a character typed at 5 leaves a record from 5 to 6, and
        // the next one, typed at 6, gets that same record back. A record whose start equals its
        // stop, as after a plain deletion, is not extended, nor is one made at another lock depth.
        if (Caret == GetStop(P) && Caret != GetStart(P) && LockDepth == GetLockCount(P)) return P;
    }

    TUndoBuffer Rec = NewBuffer(SelText);
    if (fMaxLevel > 0)
        while (fLevel > fMaxLevel) RemoveUndo(0);
    Append(Rec);
    ++fLevel;
    SetLockCount(Rec, LockDepth);
    SetStart(Rec, SelStart);
    // A provisional stop, covering the replaced text. FinishRecord overwrites it once the length
    // of the new text is known.
    SetStop(Rec, SelStart + int32_t(SelText.size()));
    if (fMaxSpace > 0 && fTotalSize > fMaxSpace) {
        while (fTotalSize > fMaxSpace && Count() > fLevel) RemoveUndo(Count() - 1);
        while (fTotalSize > fMaxSpace && fLevel > 0) RemoveUndo(0);
    }
    // The space limit may have taken the new record itself; if not, it is still the last.
    return Count() > 0 && Buffer(Count() - 1) == Rec ? Rec : nullptr;
}

void TksUndoHistory::FinishRecord(TUndoBuffer Rec, int32_t Stop) {
    if (!Rec) return;
    // The record being made or extended is the newest undo record, unless a limit took it.
    const bool Newest = fLevel > 0 && Buffer(fLevel - 1) == Rec;
    // Rec may have been freed by a limit, so it is compared as a pointer and written to just when
    // the list still holds it. The newest record is tried first, which spares the search in the
    // usual case.
    if (Newest || fList.IndexOf(Rec) >= 0) SetStop(Rec, Stop);
}

// Writes the level and the count, then for each record its size in units and the units themselves,
// low byte first. The header is part of the buffer, so the offsets are saved with the text.
void TksUndoHistory::Save(TStream* Stream) const {
    std::vector<uint8_t> Out;
    PutLE32(Out, fLevel);
    PutLE32(Out, Count());
    Stream->WriteBuffer(Out.data(), int64_t(Out.size()));
    for (int32_t i = 0; i < Count(); ++i) {
        const Char* Buf = Buffer(i);
        const int32_t Units = BufferUnits(Buf);
        Out.clear();
        PutLE32(Out, Units);
        for (int32_t k = 0; k < Units; ++k) {
            Out.push_back(uint8_t(Buf[k] & 0xFF));
            Out.push_back(uint8_t(Buf[k] >> 8));
        }
        Stream->WriteBuffer(Out.data(), int64_t(Out.size()));
    }
}

void TksUndoHistory::Load(TStream* Stream, int32_t TextLength) {
    const int64_t Origin = Stream->Position();
    TLoadedBuffers Loaded;
    int32_t Level = 0;
    try {
        Level = ReadLE32(Stream);
        const int32_t N = ReadLE32(Stream);
        // A record takes at least its size field and an empty text's 13 units.
        constexpr int64_t MinRecordBytes = 4 + 2 * (ksUndoHeaderUnits + 1);
        // The count is checked by division before anything is reserved, so a wrong number cannot
        // ask for more memory than the stream's length could account for.
        if (N < 0 || Level < 0 || Level > N || int64_t(N) > Remaining(Stream) / MinRecordBytes)
            throw EReadError(undomsg::BadHeader);
        Loaded.List.reserve(size_t(N));
        for (int32_t i = 0; i < N; ++i) {
            const int32_t Units = ReadLE32(Stream);
            if (Units < ksUndoHeaderUnits + 1 || int64_t(Units) * 2 > Remaining(Stream))
                throw EReadError(undomsg::BadRecordSize);
            ReadRecordBuffer(Stream, Units, Loaded);
        }
        // The history has to match the text it is loaded for, so the caller's text must already be
        // in place with its final length.
        CheckReplay(Loaded.List, Level, TextLength);
    } catch (...) {
        try {
            Stream->SetPosition(Origin);
        } catch (...) {
            // The stream cannot go back; the error that stopped the load is the one to report.
        }
        throw;
    }
    // From here the old history is gone. Everything that can be wrong with the stream has been
    // found before this point, so a failed load leaves the old records as they were.
    Clear();
    for (TUndoBuffer& B : Loaded.List) {
        Append(B);
        // The history owns the buffer now. Clearing the entry keeps the destructor of Loaded from
        // freeing it as well.
        B = nullptr;
    }
    Loaded.List.clear();
    // Set last, because Clear resets the level to 0 and Append does not raise it.
    fLevel = Level;
    // Typing after a load starts a record of its own.
    fBreak = true;
}

}  // namespace kesto
