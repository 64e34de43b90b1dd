// The extended keyword and start-stop lists, whose entries carry a scope and a priority,
// and THighlightInfo, the published style of one class of tokens.
#pragma once

#include <cstdint>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Component.h"
#include "support/highlight/KeywordList.h"
#include "support/highlight/StartStopKeyList.h"

namespace kesto {

// An entry of this priority applies everywhere, whatever its scope.
inline constexpr int32_t ksPriorityEverywhere = 32767;

class TExtKeywordList : public TKeywordList {
  public:
    // Scope, priority and context are kept in full: the text form and the keywords editor
    // store 32-bit values, and a value must read back as it was written.
    int AddExtKeyWord(const String& KeyWord, TWordOptions Options, TKestoFontStyles Style,
                      int32_t ContextNumber, int32_t Scope, int32_t Priority, TCursor Cursor,
                      TColor Backgnd, TColor Foregnd);
    int32_t getScope(int Index) const { return KeyInfoLen(Index)->Scope; }
    // Writing bumps Generation (no other recomputation).
    void setScope(int Index, int32_t Value) {
        KeyInfoLen(Index)->Scope = Value;
        ++fGeneration;
    }
    int32_t getPriority(int Index) const { return KeyInfoLen(Index)->Priority; }
    void setPriority(int Index, int32_t Value) {
        KeyInfoLen(Index)->Priority = Value;
        ++fGeneration;
    }

    // Counts the refreshes of the derived data (every change of the entries ends in one),
    // so that matchers built from the list know when to rebuild.
    uint64_t Generation() const { return fGeneration; }

  protected:
    // Six numbers, then Scope and Priority when anything follows the sixth.
    int AddIniEntry(const String& Key, TksIniValues& Values) override;
    void SetUpdateState(bool Updating) override;

  private:
    uint64_t fGeneration = 1;
};

class TExtStartStopList : public TStartStopKeyList {
  public:
    int AddExStartStopKey(const String& StartKey, const String& StopKey, TWordOptions Options,
                          TKestoFontStyles Style, int32_t ContextNumber, int32_t Scope,
                          int32_t Priority, TCursor Cursor, TColor Backgnd, TColor Foregnd,
                          TssOptions ssOptions);
    int32_t getScope(int Index) const { return Items(Index)->Scope; }
    void setScope(int Index, int32_t Value) { Items(Index)->Scope = Value; }
    int32_t getPriority(int Index) const { return Items(Index)->Priority; }
    void setPriority(int Index, int32_t Value) { Items(Index)->Priority = Value; }

  protected:
    // Seven numbers (the older layout: the seventh says whether the pair ends with its
    // paragraph) or nine (options byte, scope, priority).
    int AddIniEntry(const String& StartKey, const String& StopKey, TksIniValues& Values) override;
};

class THighlightInfo : public TPersistent {
  public:
    bool AltFont() const { return fAltFont; }
    void SetAltFont(bool Value);
    TFontStyles Style() const { return fStyle; }
    void SetStyle(TFontStyles Value);
    TColor Background() const { return fBackground; }
    void SetBackground(TColor Value);
    TColor Foreground() const { return fForeground; }
    void SetForeground(TColor Value);
    TCursor Cursor() const { return fCursor; }
    void SetCursor(TCursor Value) { fCursor = Value; }

    // From another THighlightInfo: everything but the cursor, and OnChange always runs.
    void Assign(TPersistent* Source) override;
    void GetPublishedProperties(TPropList& List) override;

    // The style as laid in a dynamic attribute: the font style bits, and bit 5 for the
    // alternate font.
    TKestoFontStyles KestoStyle() const;

    TNotifyEvent OnChange;

  private:
    void Changed();

    bool fAltFont = false;
    TFontStyles fStyle;
    TColor fBackground = 0;
    TColor fForeground = 0;
    TCursor fCursor = 0;
};

}  // namespace kesto
