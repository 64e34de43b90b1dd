// Start-stop parsing: turns the control's start-stop key list into sections of text
// marked by dynamic codes, re-parses a range incrementally and carries the result forward,
// one paragraph at a time, until it agrees with the text that follows.
#pragma once

#include <cstdint>

#include "support/store/MemoBase.h"
#include "support/store/Records.h"

namespace kesto {

class TKestoNavigator;
class TKestoMemoBase;
class TStartStopKeyList;
class IksHighlightHost;

// The host interface of a control; raises "Internal KestoMemo error" when Memo is null or
// does not implement it.
IksHighlightHost* kssHighlightHost(TKestoMemoBase* Memo);

// Sets the four delimiter checks of every entry from its whole-word option and the
// delimiters, then marks the list checked.
void kssCheckDelimiters(TStartStopKeyList* List, const TksCharSet& Delimiters);

// Finds the first start key between Start and Stop (one paragraph, Start <= Stop, no codes
// between them but application ones) and opens a section there; Stop then stands just
// after the start key. Asks the highlighter when the control's own keys found nothing.
bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop);
// Finds the stop key of the section in force at Start and closes it (or continues it
// under the next entry with the same start key); Stop then stands just after the stop key.
bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop);
// Re-parses Start .. Stop (any paragraphs). FinalDyn is the record with which the text
// after the range was parsed last time; parsing goes on while the state differs, and
// stops at a paragraph end, leaving the next paragraph marked for parsing. On return Stop
// lies where the parse stopped.
void ApplyStartStopKeyListP(TKestoNavigator* Start, TKestoNavigator* Stop, DynInfoRec& FinalDyn);

// The control's lazy parsing entry points. Both hold the control's update lock for their
// whole run, so nothing they do (expanding a collapsed range, say) can run the change
// pipeline in the middle of a parse.
// Parses every paragraph from the store's last parsed one + 1 through ParNb that is not
// parsed yet, each over its whole length.
void kssParseStartStopNow(TKestoMemoBase* Memo, int32_t ParNb, DynInfoRec& FinalDyn);
// Brings sections up to StopPar and, unless SectionsOnly, keywords of StartPar .. StopPar
// (from the store's deferred range on) up to date.
void kssDoDynParse(TKestoMemoBase* Memo, int32_t StartPar, int32_t StopPar, bool SectionsOnly, DynInfoRec& FinalDyn);

}  // namespace kesto
