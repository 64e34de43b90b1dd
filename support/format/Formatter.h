// Line formatting: ReformatParP lays one paragraph out into display lines, from any line on,
// and can stop as soon as the new lines agree with the old ones. Also the measuring and
// drawing primitives the layout and the painter share, the column conversions of column
// blocks, and the adapter that measures with a real canvas and the control's fonts.
#pragma once

#include <cstdint>

#include "platform/graphics/Canvas.h"
#include "support/store/MemoBase.h"
#include "support/store/Records.h"

namespace kesto {

// Largest number of characters measured or drawn in one platform call for a font whose
// widest character is MaxCharWidth pixels wide: one piece stays within about 16384 pixels.
// Never below 1, so that cutting text into pieces always advances.
int32_t ksMaxOneShotChars(int32_t MaxCharWidth);

// Measures on a platform canvas with the control's font and alternate font. Selecting the
// same combined style again changes nothing on the canvas.
class TksCanvasMeasure : public IksTextMeasure {
public:
    // Font and AltFont are not owned; null takes the canvas's font as it is at each selection.
    TksCanvasMeasure(TCanvas* Canvas, TFont* Font, TFont* AltFont);

    void SetupFont(TKestoFontStyles Style) override;
    // -1 when the canvas cannot measure.
    int32_t TextExtent(PCChar Text, int32_t Len) override;

    TCanvas* Canvas() const { return fCanvas; }
    // Forgets the selected style (after the fonts changed).
    void FontsChanged() { fSelected = -1; }

private:
    TCanvas* fCanvas;
    TFont* fFont;
    TFont* fAltFont;
    int32_t fSelected = -1;
};

// Lays out paragraph ParNb (Par: its record, or null to look it up) with the measure Canvas
// (null: no canvas; an extended paragraph becomes one line of width 0).
//   SetFont: select the font of the first line's style and measure the space width and
//     kerning first; otherwise the font selected on Canvas and the passed values are used.
//   Width: client width in pixels (for ColumnWrap 0).
//   StartLine (in/out): first line to lay out again; on return the first line that changed.
//   LastLine (out): the last line rewritten, in the new numbering.
//   Complete: false lets the layout stop where a new line ends where an old line ended and
//     the old table goes on in the same style (the table was adjusted in place by the store).
//   SpaceWidthRun, SpaceKern (in/out): the running space width and kerning.
//   LinesChange (out): new line count - old line count; LineCount (out): the new count.
//   EndFont (out, optional): the style selected on Canvas on return (0xFF when unknown).
void ReformatParP(TKestoMemoBase* Memo, IksTextMeasure* Canvas, bool SetFont, int32_t Width, pParInfo Par,
                  int32_t ParNb, int32_t& StartLine, int32_t& LastLine, bool Complete, int32_t& SpaceWidthRun,
                  int32_t& SpaceKern, int32_t& LinesChange, int32_t& LineCount, uint8_t* EndFont = nullptr);

// The font a paragraph starts in (the combined style without the highlight bit).
uint8_t ksParStartFont(TKestoMemoBase* Memo, const ParInfo& Par);

// Width of Len characters measured in pieces of at most MaxChars characters (a surrogate
// pair is never cut), summed. A failed measurement counts 0.
int32_t GetTextWidth(HDC DC, PCChar Text, int32_t Len, int32_t MaxChars);
int32_t GetTextWidth(IksTextMeasure* Measure, PCChar Text, int32_t Len, int32_t MaxChars);

// Draws Len characters at Pt in pieces of at most MaxChars and advances Pt; stops at
// RightLimit. ShowSpaces draws a middle dot for each space and adds SpaceExtra for it;
// UpperCase draws a..z as A..Z.
void PutText(HDC DC, TPoint& Pt, PCChar Text, int32_t Len, int32_t MaxChars, int32_t RightLimit, bool ShowSpaces,
             int32_t SpaceExtra, bool UpperCase);

// A zig-zag line from X1 to X2 between Y + A and Y (a straight line when A < 1).
void WavyLine(HDC DC, int32_t X1, int32_t X2, int32_t Y, int32_t A);

// Column conversions over a paragraph's text: a tab goes to the next multiple of TabStops
// (one column when TabStops <= 0), style codes count nothing with PassCodes, every other
// character one column. A surrogate pair is one step of two columns.
int32_t OffsetToCol(const ParInfo* Par, int32_t Offset, int32_t TabStops, bool PassCodes);
int32_t ColToOffset(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes);
int32_t ColToExtra(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes);

}  // namespace kesto
