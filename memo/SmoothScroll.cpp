// The smooth scroll's steps: what each tick moves, in each direction.
#include "memo/SmoothScroll.h"

#include <algorithm>

namespace kesto {

namespace {
inline int64_t Sign(int64_t v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
}  // namespace

TksSmoothScroll::TksSmoothScroll(int64_t DistTop, int64_t DistLeft, int32_t ScTime)
    : fDistTop(DistTop),
      fDistLeft(DistLeft),
      fLeftTop(DistTop),
      fLeftLeft(DistLeft),
      fTime(ScTime) {}

int64_t TksSmoothScroll::Next(int64_t Remaining, int64_t Distance, uint64_t Elapsed,
                              uint64_t Since) const {
    if (Remaining == 0) return 0;
    int64_t Base;
    if (fTime > 0)
        Base = int64_t(Elapsed) * Remaining / (2 * fTime);
    else if (fTime < 0)
        Base = Distance * int64_t(Since) / -fTime;
    else
        Base = Remaining;
    // One pixel more in the direction of travel, cut back so that it never passes the target.
    const int64_t S = Base + Sign(Remaining);
    return Remaining > 0 ? std::clamp<int64_t>(S, 1, Remaining)
                         : std::clamp<int64_t>(S, Remaining, -1);
}

void TksSmoothScroll::Advance(uint64_t Elapsed, int64_t& StepTop, int64_t& StepLeft) {
    const uint64_t Since = Elapsed > fPrev ? Elapsed - fPrev : 0;
    fPrev = std::max(fPrev, Elapsed);
    StepTop = Next(fLeftTop, fDistTop, Elapsed, Since);
    StepLeft = Next(fLeftLeft, fDistLeft, Elapsed, Since);
    fLeftTop -= StepTop;
    fLeftLeft -= StepLeft;
}

}  // namespace kesto
