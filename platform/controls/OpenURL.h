// Opening a link with the desktop's URL handler. The opener can be replaced (tests put a
// recorder in its place, applications a confirmation step).
#pragma once

#include <functional>

#include "platform/rtl/Types.h"

namespace kesto {

// Opens Url; false when the handler refused it or it is not a valid absolute URL.
using TksURLOpener = std::function<bool(const String& Url)>;

// Hands Url to the current opener (the desktop's handler unless replaced).
bool ksOpenURL(const String& Url);
// Replaces the opener and returns the previous one; an empty opener restores the desktop's.
TksURLOpener ksSetURLOpener(TksURLOpener Opener);
// The desktop's handler: Url is parsed strictly and must be absolute; it is never given to
// a shell command line.
bool ksDesktopOpenURL(const String& Url);

}  // namespace kesto
