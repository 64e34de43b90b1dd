// TKestoMemoBase: the part of the editor control that the support layer reads. The control
// (memo/) derives from it; the store, the navigators, the formatter and the highlighting
// engine see the control only through this class, so they build and test without a window.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/controls/Controls.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"
#include "support/store/Records.h"

namespace kesto {

class TParagraphsList;
class TKestoNavigator;

// Errors of the editor's own consistency checks.
KESTO_DECLARE_EXCEPTION(EKestoMemoError, Exception)
inline constexpr const char16_t* ksNotAKestoMemoMsg = u"Internal error: component is not a TKestoMemo";

// Paragraph alignment of the control.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TKestoMemoOption : uint8_t {
    ksoKeepColumnPos,
    ksoPutExtraSpaces,
    ksoWrapCaret,
    ksoInsertKeyActive,
    ksoWideOverwriteCaret,
    ksoLargeWordSelect,
    ksoAutoScrollBars,
    ksoNoDragnDrop,
    ksoAutoIndent,
    ksoBackIndent,
    ksoWindowsSelColors,
    ksoFullLineSelect,
    ksoDiscardTrailingSpaces,
    ksoNoFineScroll,
    ksoNoLineSelection,
    ksoNoDefaultPopup,
    ksoBlockSelection,
    ksoAutoLineBreak,
    ksoPlainClipboard,
    ksoPersistentBlocks,
    ksoNoOverwriteBlocks,
    ksoSmartTabs,
    ksoKeepParBackgnd,
    ksoFixedBackground
};
using TKestoMemoOptions = Set<TKestoMemoOption, uint32_t>;

// Formatting schedule.
enum TksUpdateMode : uint8_t { umImmediate, umOnNeed, umBackground };

// A set of 8-bit characters (word delimiters, word-wrap characters). UTF-16 characters are
// tested through ksChar, so every character above 254 is tested as 255.
using TksCharSet = std::bitset<256>;

// Makes a character set from the 8-bit characters of Chars (each code unit through ksChar).
TksCharSet ksCharSet(StringView Chars);

// Text measurement on the control's measuring canvas. The control supplies it from its
// canvas and fonts; tests supply fixed widths.
class IksTextMeasure {
public:
    virtual ~IksTextMeasure() = default;
    // Selects the font for a combined style (AttrToExtFontStyles): the alternate font when
    // bit 5 is set, else the control font, with the low four bits as its style.
    virtual void SetupFont(TKestoFontStyles Style) = 0;
    // Width in pixels of Len code units (Len >= 1) in the selected font, measured in one call.
    virtual int32_t TextExtent(PCChar Text, int32_t Len) = 0;
};

// A windowed control; without a parent it has no window, and everything here works so.
class TKestoMemoBase : public TCustomControl {
public:
    explicit TKestoMemoBase(TComponent* AOwner);
    ~TKestoMemoBase() override;

    // The store, owned; it always holds at least one paragraph.
    TParagraphsList* IParList() const { return fParagraphs.get(); }
    // Every navigator created for this control; navigators register themselves.
    TList* INavigators() { return &fNavigators; }
    const TList* INavigators() const { return &fNavigators; }
    // Invalidates every registered navigator and puts it at Pos (after the store was rebuilt).
    void InvalidateNavigators(int32_t Pos = 0);
    // Keeps the registered navigators in their place after the store replaced the old range
    // OldStart..OldStop (OldStop in paragraph OldStopPar) by a text LengthChange positions and
    // ParChange paragraphs longer; Start and Stop bounded the change and now stand at the
    // start and the end of the new text, and are not touched. A navigator before the range
    // stays; one after it moves with its text; one inside goes to the start of the new text,
    // or with AdjustRight to its end, unless FreeOnDelete frees it (with AdjustRight when it
    // stood before OldStop, without when it stood after OldStart).
    void AdjustNavigators(const TKestoNavigator* Start, const TKestoNavigator* Stop, int32_t OldStart,
                          int32_t OldStop, int32_t OldStopPar, int32_t LengthChange, int32_t ParChange);

    // Text length in positions (two per paragraph break).
    int32_t CharCount() const;
    int32_t ParagraphCount() const;
    // True line count (hidden lines included).
    int32_t LineCount() const;

    // Style codes in the text are formatting commands; held by the store.
    bool StaticFormat() const;
    virtual void SetStaticFormat(bool Value);

    bool WordWrap() const { return fWordWrap; }
    virtual void SetWordWrap(bool Value) { fWordWrap = Value; }
    TAlignment Alignment() const { return fAlignment; }
    virtual void SetAlignment(TAlignment Value) { fAlignment = Value; }
    bool Justified() const { return fJustified; }
    virtual void SetJustified(bool Value) { fJustified = Value; }

    // Word delimiters; setting always adds CR and LF.
    const TksCharSet& Delimiters() const { return fDelimiters; }
    virtual void SetDelimiters(const TksCharSet& Value);

    // Positive: a tab stop every TabStops space widths; negative: every -TabStops pixels.
    int32_t TabStops() const { return fTabStops; }
    virtual void SetTabStops(int32_t Value) { fTabStops = Value; }
    // Width of a space in the control font.
    int32_t SpaceWidth() const { return fSpaceWidth; }

    int32_t LeftMargin() const { return fLeftMargin; }
    virtual void SetLeftMargin(int32_t Value) { fLeftMargin = Value; }
    int32_t RightMargin() const { return fRightMargin; }
    virtual void SetRightMargin(int32_t Value) { fRightMargin = Value; }

    // Scroll offsets in pixels. The control scrolls when they are written.
    int32_t LeftOrigin() const { return fDisplayLeft; }
    virtual void SetLeftOrigin(int32_t Value) { fDisplayLeft = Value; }
    int32_t TopOrigin() const { return fTopOrigin; }
    virtual void SetTopOrigin(int32_t Value) { fTopOrigin = Value; }

    // Line height and text base line in force, in pixels.
    int32_t LineHeightRT() const { return fLineHeight; }
    int32_t LineBase() const { return fLineBase; }
    // Largest number of characters measured or drawn in one platform call.
    int32_t MaxOneShotChars() const { return fMaxOneShotChars; }

    // Width of the area the text is laid out in (the control's client width).
    virtual int32_t TextClientWidth() const { return fTextClientWidth; }

    TKestoMemoOptions Options() const { return fOptions; }
    virtual void SetOptions(TKestoMemoOptions Value) { fOptions = Value; }

    int32_t ColumnWrap() const { return fColumnWrap; }
    virtual void SetColumnWrap(int32_t Value) { fColumnWrap = Value; }
    const String& WordWrapChars() const { return fWWChars; }
    virtual void SetWordWrapChars(const String& Value) { fWWChars = Value; }
    bool ApplyKeyWords() const { return fApplyKeyWords; }
    virtual void SetApplyKeyWords(bool Value) { fApplyKeyWords = Value; }
    bool ApplyStartStopKeys() const { return fApplyStartStopKeys; }
    virtual void SetApplyStartStopKeys(bool Value) { fApplyStartStopKeys = Value; }
    bool KeywordsUpperCase() const { return fKeywordsUpperCase; }
    void SetKeywordsUpperCase(bool Value) { fKeywordsUpperCase = Value; }
    TksUpdateMode UpdateMode() const { return fUpdateMode; }
    virtual void SetUpdateMode(TksUpdateMode Value) { fUpdateMode = Value; }
    uint32_t ProgressInterval() const { return fProgressInterval; }
    void SetProgressInterval(uint32_t Value) { fProgressInterval = Value; }

    // The style the control's font has by itself (bold, italic, underline, strike-out).
    virtual TKestoFontStyles ControlFontStyle() const { return {}; }
    // Combined style of a static style and a dynamic attribute's style byte: an active
    // attribute (bit 7) gives its own style (bits 3 and 4 together become the special
    // underline marker, bit 7); otherwise the static codes toggle the control font's style.
    TKestoFontStyles AttrToExtFontStyles(TKestoFontStyles StaticAttrib, uint16_t DynAttrib) const;

    // The canvas text is measured with; null while the control has none (then every
    // character measures 0 pixels).
    virtual IksTextMeasure* MeasureCanvas() { return nullptr; }

    // Widest line seen by the formatter and the StartLine of its paragraph (-1: not computed).
    int32_t fMaxLineWidth = 0;
    int32_t fMaxLineNumber = -1;

    // ---- Plain-text load and save, and the text interface of the strings views --------------
    // The strings views (Lines, Paragraphs) reach the control only through these. The control
    // overrides them with its full change pipeline (undo, notifications, formatting, caret);
    // the versions here work on the store alone, so that the views work on this base too.

    // Character that replaces NUL when loading; NUL (the default) ends the text there.
    // A line break or a style code would break the paragraph structure: such a value raises
    // EInvalidArgument and the property keeps its value.
    virtual Char NullReplacement() const { return fNullReplacement; }
    virtual void SetNullReplacement(Char Value);
    // The break written between paragraphs on save, a TkssLineBreak value (0 CR LF, 1 LF CR,
    // 2 CR, 3 LF); with ksoAutoLineBreak a load takes the break it found.
    uint8_t LineBreakKind() const { return fLineBreakKind; }
    void SetLineBreakKind(uint8_t Value) { fLineBreakKind = Value <= 3 ? Value : 0; }
    // Cancelling pairs of style codes are left out on save.
    virtual bool StripStrayCtrlCodes() const { return fStripStrayCodes; }
    virtual void SetStripStrayCtrlCodes(bool Value) { fStripStrayCodes = Value; }
    // The encoding the strings views remember: a shared instance, or the control's own copy
    // of any other encoding, so the caller may free the object it passed.
    virtual TEncoding* Encoding() const { return fEncodingValue; }
    virtual void SetEncoding(TEncoding* Value);
    // True when the last load ended at a NUL: the text after it was not read, and saving
    // would write a shortened file.
    bool LoadStoppedAtNull() const;
    // True when the last load's UTF-16 text ended in an odd byte, read as U+FFFD: saving
    // would not write the file's bytes back.
    bool LoadOddLastByte() const;

    // Loads the text (UTF-16 LE, or one byte per character with Ascii) in place of the
    // whole text; saves it the same way. Progress reports come with the control's versions.
    virtual void LoadFromStream(TStream* Stream, bool Ascii);
    virtual void SaveToStream(TStream* Stream, bool Ascii);
    // Update lock; nests.
    virtual void BeginUpdate() { ++fBaseLockCount; }
    virtual void EndUpdate() {
        if (fBaseLockCount > 0) --fBaseLockCount;
    }
    // The whole text is replaced by t (null = empty) / emptied.
    virtual void SetTextBuf(PCChar t);
    virtual void Clear();
    // Characters Start .. Stop-1, each paragraph break as CR LF; clamped to the text.
    virtual String GetTextPart(int32_t Start, int32_t Stop) const;
    // Caret offset and the signed distance from it to the other end of the selection.
    virtual int32_t SelStart() const { return fBaseCaret; }
    virtual void SetSelStart(int32_t Value);
    virtual int32_t SelLength() const { return fBaseSelLength; }
    virtual void SetSelLength(int32_t Value);
    // Replaces the selection by t (null = empty); the caret ends after the new text.
    virtual void SetSelTextBuf(PCChar t);
    virtual void ClearSelection() { SetSelTextBuf(nullptr); }
    // Puts the caret at the start of true line Value.
    virtual void SetSelLine(int32_t Value);
    // Brings dynamic attributes up to date for paragraphs up to StopPar (start-stop
    // sections only with SectionsOnly). The store alone has no parser: nothing to do here.
    virtual void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) {
        (void)StartPar, (void)StopPar, (void)SectionsOnly;
    }
    // Scrolls the caret into view; nothing to do without a window.
    virtual void ScrollInView() {}
    // Paragraph text, style codes included / replaced (breaks in Text split it; paragraph
    // breaks are appended while Par >= ParagraphCount). The selection stays where it was.
    virtual String getParString(int32_t Par) const;
    virtual void setParsBuf(int32_t Par, PCChar Text);

protected:
    // Font-derived measures, refreshed by the control whenever its font changes.
    void SetFontMetrics(int32_t LineHeight, int32_t LineBase, int32_t SpaceWidth, int32_t MaxOneShotChars);
    void SetTextClientWidth(int32_t Value) { fTextClientWidth = Value; }

    std::unique_ptr<TParagraphsList> fParagraphs;
    TList fNavigators;
    bool fWordWrap = true;
    TAlignment fAlignment = taLeftJustify;
    bool fJustified = false;
    TksCharSet fDelimiters;
    int32_t fTabStops = 8;
    int32_t fSpaceWidth = 1;
    int32_t fLeftMargin = 8;
    int32_t fRightMargin = 8;
    int32_t fDisplayLeft = 0;
    int32_t fTopOrigin = 0;
    int32_t fLineHeight = 1;
    int32_t fLineBase = 0;
    int32_t fMaxOneShotChars = 4096;
    int32_t fTextClientWidth = 100;
    TKestoMemoOptions fOptions;
    int32_t fColumnWrap = 0;
    String fWWChars;
    bool fApplyKeyWords = true;
    bool fApplyStartStopKeys = true;
    bool fKeywordsUpperCase = false;
    TksUpdateMode fUpdateMode = umBackground;
    uint32_t fProgressInterval = 300;
    Char fNullReplacement = 0;
    uint8_t fLineBreakKind = 0;
    bool fStripStrayCodes = true;
    TEncoding* fEncodingValue = nullptr;
    std::unique_ptr<TEncoding> fOwnedEncoding;
    int32_t fBaseLockCount = 0;
    int32_t fBaseCaret = 0;
    int32_t fBaseSelLength = 0;
};

}  // namespace kesto
