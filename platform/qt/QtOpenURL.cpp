// The desktop's URL handler through QDesktopServices, with a strictly parsed QUrl.
#include <QDesktopServices>
#include <QUrl>

#include "platform/controls/OpenURL.h"

namespace kesto {

bool ksDesktopOpenURL(const String& Url) {
    const QString s(reinterpret_cast<const QChar*>(Url.data()), static_cast<qsizetype>(Url.size()));
    QUrl u(s, QUrl::StrictMode);
    if (!u.isValid() || u.isRelative() || u.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(u);
}

}  // namespace kesto
