// The platform's UTF-16 strings and Qt's, converted unit for unit (inside platform/qt only).
#pragma once

#include <QString>

#include "platform/rtl/Types.h"

namespace kesto {

inline QString ToQString(const String& S) {
    return QString(reinterpret_cast<const QChar*>(S.data()), static_cast<qsizetype>(S.size()));
}

inline String FromQString(const QString& S) {
    return String(reinterpret_cast<const Char*>(S.utf16()), static_cast<size_t>(S.size()));
}

}  // namespace kesto
