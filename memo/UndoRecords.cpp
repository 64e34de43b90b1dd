#include "memo/UndoRecords.h"

#include <cstring>

#include "support/store/Records.h"

namespace kesto {

namespace {

int32_t ReadInt(const Char* Buf, int Unit) {
    uint32_t v = uint32_t(Buf[Unit]) | (uint32_t(Buf[Unit + 1]) << 16);
    return static_cast<int32_t>(v);
}

void WriteInt(Char* Buf, int Unit, int32_t Value) {
    const uint32_t v = static_cast<uint32_t>(Value);
    Buf[Unit] = Char(v & 0xFFFF);
    Buf[Unit + 1] = Char(v >> 16);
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
    if (Index < fLevel) --fLevel;
}

void TksUndoHistory::Append(TUndoBuffer Buf) {
    fList.Add(Buf);
    fTotalSize += BufferUnits(Buf);
}

void TksUndoHistory::Put(int32_t Index, TUndoBuffer Buf) {
    fList.Insert(Index, Buf);
    fTotalSize += BufferUnits(Buf);
}

TUndoBuffer TksUndoHistory::Take(int32_t Index) {
    TUndoBuffer Buf = Buffer(Index);
    fTotalSize -= BufferUnits(Buf);
    fList.Delete(Index);
    return Buf;
}

void TksUndoHistory::SetMaxLevel(int32_t Value) {
    if (Value >= 0) {
        const int32_t Keep = fLevel > Value ? fLevel : Value;
        while (Count() > Keep) RemoveUndo(Count() - 1);
        while (fLevel > Value) RemoveUndo(0);
    }
    fMaxLevel = Value;
}

void TksUndoHistory::SetMaxSpace(int32_t Value) {
    if (Value > 0) {
        while (Count() > fLevel && fTotalSize > Value) RemoveUndo(Count() - 1);
        while (fTotalSize > Value && Count() > 0) RemoveUndo(0);
    }
    fMaxSpace = Value;
}

TUndoBuffer TksUndoHistory::Record(int32_t Caret, int32_t SelStart, int32_t SelLength,
                                   StringView SelText, int32_t LockDepth) {
    if (fMaxLevel == 0) return nullptr;
    while (Count() > fLevel) RemoveUndo(Count() - 1);

    const bool WasBreak = fBreak;
    fBreak = false;
    if (SelLength == 0 && fLevel > 0 && !WasBreak) {
        TUndoBuffer P = Buffer(fLevel - 1);
        if (Caret == GetStop(P) && Caret != GetStart(P) && LockDepth == GetLockCount(P)) return P;
    }

    TUndoBuffer Rec = NewBuffer(SelText);
    if (fMaxLevel > 0)
        while (fLevel > fMaxLevel) RemoveUndo(0);
    Append(Rec);
    ++fLevel;
    SetLockCount(Rec, LockDepth);
    SetStart(Rec, SelStart);
    SetStop(Rec, SelStart + int32_t(SelText.size()));
    if (fMaxSpace > 0 && fTotalSize > fMaxSpace) {
        while (fTotalSize > fMaxSpace && Count() > fLevel) RemoveUndo(Count() - 1);
        while (fTotalSize > fMaxSpace && fLevel > 0) RemoveUndo(0);
    }
    // The space limit may have taken the new record itself.
    return fList.IndexOf(Rec) >= 0 ? Rec : nullptr;
}

void TksUndoHistory::FinishRecord(TUndoBuffer Rec, int32_t Stop) {
    if (Rec && fList.IndexOf(Rec) >= 0) SetStop(Rec, Stop);
}

}  // namespace kesto
