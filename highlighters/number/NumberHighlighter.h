// The number highlighter: decimal words, "$" hexadecimal words and, optionally, "0x" ones.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "highlighters/ext/ExtHighlighter.h"

namespace kesto {

// A query handler that lets numbers be marked at scope 0 only (outside every section). A
// named type, so that the number walk knows its answers without calling it.
struct TNumbersAtScopeZero {
    void operator()(TObject*, int16_t Scope, bool& DoHilit) const { DoHilit = Scope == 0; }
};

class TNumberHighlighter : public TCustomExtHighlighter {
  public:
    explicit TNumberHighlighter(TComponent* AOwner);

    // Works on Start's paragraph from the start of the word touching Start to Stop. Lays
    // its numbers whether or not Active, and calls no sub-highlighter.
    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                           int32_t KeywordBase) override;
    // ApplyKeywordsList over the whole paragraph ParNb, without navigators (this very class).
    bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) override;
    // Whether numbers may be marked under Rec (OnQueryHilit may change the answer).
    bool OkContext(const DynInfoRec& Rec);
    // A word of Len characters at Text is a number.
    bool IsNumber(PCChar Text, int32_t Len) const;

    bool CTypeHex() const { return fCTypeHex; }
    void SetCTypeHex(bool Value);

    void GetPublishedProperties(TPropList& List) override;

  private:
    bool ApplyInParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t StartOff, int32_t StopOff,
                          int32_t KeywordBase);
    void LayNumber(TKestoMemoBase* Memo, int32_t ParNb, int32_t From, int32_t To,
                   int32_t KeywordBase);
    void FindByCodes(const ParInfo& Par, int32_t From, int32_t End,
                     std::vector<std::pair<int32_t, int32_t>>& Found);
    void FindByDigits(const ParInfo& Par, int32_t From, int32_t End,
                      std::vector<std::pair<int32_t, int32_t>>& Found);

    bool fCTypeHex = false;
    // The delimiters as bytes, for the word walk; rebuilt when the set changes.
    // Per UTF-16 code unit (those from 255 on as 255), so that the walk need not fold.
    std::vector<uint8_t> fDelByte;
    TksCharSet fDelByteFor;
    bool fDelByteValid = false;
};

// Registers the component class for streaming and tools.
void RegisterNumberHighlighter();

}  // namespace kesto
