// The undo history of the editor control: each record is one buffer of UTF-16 units holding
// the replaced range, the lock depth it was made at and the text that undoes it. This file
// holds the records and the recording step every text change goes through; applying the
// records (undo and redo) is built on them by the control.
#pragma once

#include <cstdint>

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kesto {

// One record as the control's UndoList property returns it. UndoText points into the
// record's buffer and stays valid until the record changes.
struct TUndoRecord {
    int32_t UndoStart = 0;
    int32_t UndoStop = 0;
    int32_t LockCount = 0;
    PCChar UndoText = nullptr;
};

// Units of a record's header in front of its text: three 32-bit integers and 12 reserved
// bytes. A record of a text of n units takes n + 13 units (header, text, terminator).
inline constexpr int32_t ksUndoHeaderUnits = 12;

// Messages of a saved history that cannot be loaded.
namespace undomsg {
inline constexpr const char16_t* BadHeader = u"Invalid undo history: bad level or record count";
inline constexpr const char16_t* BadRecordSize = u"Invalid undo history: bad record size";
inline constexpr const char16_t* BadTerminator = u"Invalid undo history: record text not terminated";
inline constexpr const char16_t* BadRecord = u"Invalid undo history: bad record range or lock depth";
inline constexpr const char16_t* BadOffsets = u"Invalid undo history: record does not fit the text";
}  // namespace undomsg

// A record's buffer; null is no record.
using TUndoBuffer = Char*;

class TksUndoHistory {
  public:
    TksUndoHistory() = default;
    ~TksUndoHistory();
    TksUndoHistory(const TksUndoHistory&) = delete;
    TksUndoHistory& operator=(const TksUndoHistory&) = delete;

    int32_t Count() const { return fList.Count(); }
    // Records 0 .. Level-1 undo; Level .. Count-1 redo.
    int32_t Level() const { return fLevel; }
    // Units in use by all buffers.
    int64_t TotalSize() const { return fTotalSize; }
    // Raises "List index out of bounds" for a bad index.
    TUndoRecord Item(int32_t Index) const;
    TUndoBuffer Buffer(int32_t Index) const;

    // 0 turns recording off, negative means no limit. The setter trims.
    int32_t MaxLevel() const { return fMaxLevel; }
    void SetMaxLevel(int32_t Value);
    // In units; 0 or negative means no limit. The setter trims.
    int32_t MaxSpace() const { return fMaxSpace; }
    void SetMaxSpace(int32_t Value);
    // The next change starts a new record.
    bool Break() const { return fBreak; }
    void SetBreak(bool Value) { fBreak = Value; }

    void Clear();
    // Frees record Index and removes it; Level drops when it was an undo record.
    void RemoveUndo(int32_t Index);

    // The recording step of a text change, made before the store replaces the selection:
    // the caret stands at Caret, the selection covers SelStart .. SelStart + |SelLength|,
    // and SelText is the selected text. Either the previous record is extended (typing on
    // at the place where it ended) or a new record is made and the limits applied. Returns
    // the record whose end is to be set once the replacement is done (FinishRecord), or null
    // when there is none (recording off, or the space limit took the new record at once).
    TUndoBuffer Record(int32_t Caret, int32_t SelStart, int32_t SelLength, StringView SelText,
                       int32_t LockDepth);
    // Sets the end of Rec to Stop, when Rec is still in the history.
    void FinishRecord(TUndoBuffer Rec, int32_t Stop);

    // Buffer layout.
    static int32_t GetStart(const Char* Buf);
    static int32_t GetStop(const Char* Buf);
    static int32_t GetLockCount(const Char* Buf);
    static void SetStart(Char* Buf, int32_t Value);
    static void SetStop(Char* Buf, int32_t Value);
    static void SetLockCount(Char* Buf, int32_t Value);
    static PCChar GetText(const Char* Buf) { return Buf + ksUndoHeaderUnits; }
    // A new zeroed buffer for a text (text and terminator copied in).
    static TUndoBuffer NewBuffer(StringView Text);
    static void FreeBuffer(TUndoBuffer Buf);
    static int32_t BufferUnits(const Char* Buf);

    // Appends / inserts a ready buffer (taking ownership) and counts its size; Level is
    // not changed. For undo, redo and loading a saved history.
    void Append(TUndoBuffer Buf);
    void Put(int32_t Index, TUndoBuffer Buf);
    // Detaches record Index (the caller frees it); Level is not changed.
    TUndoBuffer Take(int32_t Index);
    // Puts Buf in the place of record Index and returns the record that was there (the
    // caller frees it); Level is not changed.
    TUndoBuffer Exchange(int32_t Index, TUndoBuffer Buf);
    void SetLevel(int32_t Value) { fLevel = Value; }

    // The stream form: Level and the record count (32-bit signed, little-endian), then for
    // each record, oldest first, its size in units (32-bit) and the buffer as stored.
    void Save(TStream* Stream) const;
    // Reads a saved history made on a text of TextLength units. The whole stream is read
    // and checked first (sizes, terminators, ranges replayed against the text length); on
    // any fault EReadError is raised, the stream goes back to where it was and the history
    // stays as it was. Limits are not applied to what is loaded.
    void Load(TStream* Stream, int32_t TextLength);

  private:
    TList fList;
    int32_t fLevel = 0;
    int64_t fTotalSize = 0;
    int32_t fMaxLevel = 65536;
    int32_t fMaxSpace = 4194304;
    bool fBreak = false;
};

}  // namespace kesto
