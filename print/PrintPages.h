// Pagination of a formatted print buffer: the line pitch, lines per page, the filler lines
// that push each form feed to the top of the next column, the page count and the mapping
// from print lines to buffer lines. Printing and the preview share this one piece, so both
// cut the same pages and advance by the same pitch.
#pragma once

#include <cstdint>
#include <vector>

namespace kesto {

// A print line that stands for a filler (no buffer line).
inline constexpr int32_t ksFillerLine = INT32_MAX;

struct TksPageGeometry {
    int32_t PageHeight = 0;  // physical page, pixels
    int32_t YPPI = 0;
    float MarginTop = 0;     // inches
    float MarginBottom = 0;
    float LineSpacing = 0;   // > 0 inches, < 0 multiple of LineHeight
    int32_t LineHeight = 0;  // pixels
    int32_t Columns = 1;
};

class TksPrintPages {
public:
    // Rounds to the nearest integer, halves to even.
    static int32_t R(double X);
    // The line pitch in pixels, at least 1; printing, the page count and the preview all
    // use this rounded value.
    static int32_t LinePitch(const TksPageGeometry& G);

    // Recomputes everything from the geometry, the buffer's display line count and the
    // first display line of each form-feed paragraph (in order).
    void Calculate(const TksPageGeometry& G, int32_t BufferLines, const std::vector<int32_t>& BreakLines);
    void Clear();

    int32_t LinesPerPage() const { return fLinesPerPage; }
    int32_t PageCount() const { return fPageCount; }
    int32_t Pitch() const { return fPitch; }
    int32_t Columns() const { return fColumns; }
    const std::vector<int32_t>& BreakLines() const { return fBreakLines; }
    const std::vector<int32_t>& Fillers() const { return fFillers; }
    int32_t TotalFillers() const { return fTotalFillers; }
    // First print line of column Column of page Page.
    int32_t FirstLineOf(int32_t Page, int32_t Column) const {
        return (Page * fColumns + Column) * fLinesPerPage;
    }
    // The buffer line printed at print line Line, or ksFillerLine; may lie beyond the
    // buffer's last line.
    int32_t PrintLineToMemoLine(int32_t Line) const;

private:
    int32_t fLinesPerPage = 1;
    int32_t fPageCount = 0;
    int32_t fPitch = 1;
    int32_t fColumns = 1;
    int32_t fTotalFillers = 0;
    std::vector<int32_t> fBreakLines;
    std::vector<int32_t> fFillers;
    // Per break: the print line where its fillers begin, and the fillers up to and with it,
    // so that a print line is mapped by a binary search however many form feeds there are.
    std::vector<int64_t> fFillStart;
    std::vector<int64_t> fFillersThrough;
};

}  // namespace kesto
