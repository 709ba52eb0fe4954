#pragma once
// Program texts at the Qt boundary; for platform sources only.

#include <QString>

#include "platform/text/encoding.h"

inline QString ToQString(std::string_view text) {
    const std::u16string utf16 = TextToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
}

inline Text FromQString(const QString& text) {
    return Utf16ToText(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}
