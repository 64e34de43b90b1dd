// Laying and clearing dynamic attributes over ranges of text, and the small record
// predicates the start-stop parser and keyword application share.
#pragma once

#include <cstdint>

#include "support/highlight/KeywordList.h"
#include "support/store/Records.h"

namespace kesto {

class TParagraphsList;
class TKestoNavigator;

// Deepest nesting level of a level record: a start or an occurrence that would need one
// more is not laid.
inline constexpr int32_t ksMaxDynLevel = 15;

// Key index of start-stop entry i (stored as i - 32768) and back.
inline constexpr int16_t ksSSKeyIndex(int32_t i) { return static_cast<int16_t>(i - 32768); }
inline constexpr int32_t ksSSEntryOf(int16_t KeyIndex) { return KeyIndex & 0x7FFF; }

// An attribute set by the application: active with no level (level -1 or not a level
// record). The engine never looks inside one and never removes its codes.
inline bool IsAppAttribute(const DynInfoRec& Rec) { return Rec.IsActive() && DynToLevel(Rec) < 0; }

// Same parse state: bits 6 and 7 agree and, for an active record, Level and Context are
// equal and so are KeyIndex[0..Level] (style, colours and cursor are not compared).
bool SameParseState(const DynInfoRec& A, const DynInfoRec& B);

// A list colour (clNone = none) as a dynamic-attribute colour (-1 = none).
inline int32_t ksDynColor(int32_t ListColor) { return ListColor == 0x1FFFFFFF ? -1 : ListColor; }

// Makes R the level record of level Level that a keyword or section with attributes A lays:
// style, colours, context and cursor from A, outside any collapsible block. The key
// indexes, key lengths and offset are the caller's.
inline void ksSetLevelRecord(DynInfoRec& R, const TKeywordInfo& A, int32_t Level) {
    R.DynStyle = uint8_t((A.Style.Bits() & 0x3F) | ksDynLevelRecord);
    R.Level = int8_t(Level);
    R.CollpsLevel = 0;
    R.CollpsState = {};
    R.Backgnd = ksDynColor(A.Backgnd);
    R.Foregnd = ksDynColor(A.Foregnd);
    R.Context = A.ContextNumber;
    R.Cursor = A.Cursor;
}

// The record in force just before code Index of Par (its start attribute for Index 0).
inline const DynInfoRec& ksRecordBefore(const ParInfo& Par, int32_t Index) {
    return Index > 0 ? Par.ParExtra()->DynCodes[size_t(Index - 1)] : *GetStartDynAttrib(Par);
}
// Code Index opens or ends an application attribute: the engine must keep it.
bool ksIsProtectedCode(const ParInfo& Par, int32_t Index);
// Index of the first code of Par at or after Offset / after Offset.
int32_t ksFirstCodeAtOrAfter(const ParInfo& Par, int32_t Offset);
int32_t ksFirstCodeAfter(const ParInfo& Par, int32_t Offset);
// A code opening or ending an application attribute stands strictly inside From .. To.
bool ksStraddlesProtected(const ParInfo& Par, int32_t From, int32_t To);
// Removes codes From .. To-1 of Par except those of application attributes; returns how
// many of them lay before index Before.
int32_t ksRemoveUnprotected(ParInfo& Par, int32_t From, int32_t To, int32_t Before);
// Walking back from code Index of ParNb: the first record in force whose level is below
// Level (the attribute outside a section of that level).
DynInfoRec ksOutsideRecord(TParagraphsList* L, int32_t ParNb, int32_t Index, int32_t Level);

// The nearest code before code index Index of paragraph ParNb, in it or an earlier
// paragraph; null when there is none. Never a start attribute.
DynInfoRec* ksCodeBefore(TParagraphsList* Paragraphs, int32_t ParNb, int32_t Index);
// Places N on offset Off of paragraph ParNb (in range: from a located navigator or a loop
// over the store), right of code DynNb - 1.
void ksPlaceNav(TKestoNavigator* N, TParagraphsList* Paragraphs, int32_t ParNb, int32_t Off, int32_t DynNb);

// Makes room for Extra more codes in Par's list (creating its extended record), growing
// geometrically, so that codes laid one after another do not move the list each time.
void ksReserveCodes(ParInfo& Par, size_t Extra);

// Lays Dyn over Start .. Stop (Apply true) or clears the attributes there (Apply false);
// Start and Stop in either order. The attribute in force at the range's end before the call
// is restored there; the paragraphs after the first get one shared start attribute. With
// MarkModified the store's modification window is widened over the range. On return Start
// stands right of the laid code and Stop at the range's end.
void SetDynStyleP(TParagraphsList* Paragraphs, TKestoNavigator* Start, TKestoNavigator* Stop, const DynInfoRec& Dyn,
                  bool Apply, bool MarkModified);

// SetDynStyleP with Apply true and MarkModified false over From .. To of one paragraph,
// working on its codes directly: FromIndex is the code index of the range's start (the
// codes before it are in force there). Returns the index just after the code restored at
// To (or after the laid code when nothing was restored). TextLen is the store's fTextLen.
// RestoreStopKLen (when not negative) is the stop-key length the record in force at From
// had before the caller laid claim to it: the restored copy precedes the same next code.
int32_t ksLayInParagraph(ParInfo& Par, int32_t From, int32_t FromIndex, int32_t To, const DynInfoRec& Dyn,
                         int32_t TextLen, int32_t RestoreStopKLen = -1);

}  // namespace kesto
