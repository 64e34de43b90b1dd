// The step schedule of a smooth scroll. The scroll moves once per tick of a coarse clock;
// each step is computed from the time elapsed since the start, so the schedule is a pure
// function of the ticks it is given, and the control feeds it the real clock.
#pragma once

#include <cstdint>

namespace kesto {

class TksSmoothScroll {
  public:
    // The clock's granularity: the scroll waits for the next tick of this many milliseconds
    // between steps, the coarse system tick the step rule was made for. A finer tick would
    // end the animation far too early, as each step shrinks what remains by a share that
    // grows with the elapsed time (1 ms ticks end a 300 ms scroll within 100 ms).
    static constexpr uint32_t TickMs = 15;

    // Distances in pixels (signed, the direction of travel); ScTime > 0 slows down towards
    // the end over about ScTime milliseconds, ScTime < 0 moves at constant speed, one full
    // distance per |ScTime| milliseconds.
    TksSmoothScroll(int64_t DistTop, int64_t DistLeft, int32_t ScTime);

    bool Done() const { return fLeftTop == 0 && fLeftLeft == 0; }
    // The steps due at Elapsed milliseconds after the start (a later time than the previous
    // call's). Each moves at least one pixel and never passes the target.
    void Advance(uint64_t Elapsed, int64_t& StepTop, int64_t& StepLeft);

  private:
    int64_t Next(int64_t Remaining, int64_t Distance, uint64_t Elapsed, uint64_t Since) const;
    int64_t fDistTop, fDistLeft;
    int64_t fLeftTop, fLeftLeft;  // what remains of each distance
    int64_t fTime;
    uint64_t fPrev = 0;
};

}  // namespace kesto
