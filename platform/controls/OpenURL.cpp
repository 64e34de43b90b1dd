/*
 * Sends a link to a replaceable opener held for the whole process, or to the desktop's handler
 * while none is set.
 */
#include "platform/controls/OpenURL.h"

#include <utility>

namespace kesto {

namespace {
TksURLOpener& CurrentOpener() {
    static TksURLOpener opener;
    return opener;
}
}  // namespace

bool ksOpenURL(const String& Url) {
    const TksURLOpener& o = CurrentOpener();
    return o ? o(Url) : ksDesktopOpenURL(Url);
}

TksURLOpener ksSetURLOpener(TksURLOpener Opener) { return std::exchange(CurrentOpener(), std::move(Opener)); }

}  // namespace kesto
