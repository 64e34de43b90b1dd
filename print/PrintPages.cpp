#include "print/PrintPages.h"

#include <algorithm>
#include <cmath>

namespace kesto {

int32_t TksPrintPages::R(double X) {
    const double r = std::nearbyint(X);  // the default rounding mode: halves to even
    if (!(r > double(INT32_MIN))) return INT32_MIN;
    if (!(r < double(INT32_MAX))) return INT32_MAX;
    return int32_t(r);
}

int32_t TksPrintPages::LinePitch(const TksPageGeometry& G) {
    const int32_t P = G.LineSpacing < 0 ? R(-double(G.LineHeight) * G.LineSpacing) : R(double(G.LineSpacing) * G.YPPI);
    return std::max(1, P);
}

void TksPrintPages::Clear() { *this = TksPrintPages(); }

void TksPrintPages::Calculate(const TksPageGeometry& G, int32_t BufferLines, const std::vector<int32_t>& BreakLines) {
    fPitch = LinePitch(G);
    fColumns = std::max(1, G.Columns);
    const double Usable = G.PageHeight - (double(G.MarginTop) + G.MarginBottom) * G.YPPI;
    fLinesPerPage = int32_t(std::clamp(std::floor(Usable / fPitch), 1.0, double(INT32_MAX / 4)));
    fBreakLines = BreakLines;
    fFillers.assign(fBreakLines.size(), 0);
    fFillStart.assign(fBreakLines.size(), 0);
    fFillersThrough.assign(fBreakLines.size(), 0);
    int64_t Total = 0;
    for (size_t i = 0; i < fBreakLines.size(); ++i) {
        // A form feed already at the top of a column gets a whole empty column, as it
        // always did: texts made for this layout count on it.
        const int64_t f = fLinesPerPage - ((fBreakLines[i] + Total) % fLinesPerPage);
        fFillers[i] = int32_t(f);
        fFillStart[i] = fBreakLines[i] + Total;
        Total += f;
        fFillersThrough[i] = Total;
    }
    fTotalFillers = int32_t(std::min<int64_t>(Total, INT32_MAX));
    const int64_t PerPage = int64_t(fLinesPerPage) * fColumns;
    const int64_t Lines = int64_t(BufferLines) + Total;
    fPageCount = int32_t(std::max<int64_t>(1, (Lines + PerPage - 1) / PerPage));
}

int32_t TksPrintPages::PrintLineToMemoLine(int32_t Line) const {
    // The last break whose fillers begin at or before Line.
    const auto It = std::upper_bound(fFillStart.begin(), fFillStart.end(), int64_t(Line));
    if (It == fFillStart.begin()) return Line;
    const size_t i = size_t(It - fFillStart.begin()) - 1;
    if (Line < fFillStart[i] + fFillers[i]) return ksFillerLine;
    return int32_t(Line - fFillersThrough[i]);
}

}  // namespace kesto
