#pragma once
// Program texts and date-times at the Qt boundary; for platform sources only.

#include <QDateTime>
#include <QString>
#include <QTextDocument>

#include "platform/text/encoding.h"
#include "platform/text/values.h"

inline QString ToQString(std::string_view text) {
    const std::u16string utf16 = TextToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(utf16.data()),
                   static_cast<qsizetype>(utf16.size()));
}

inline Text FromQString(const QString& text) {
    return Utf16ToText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

inline DateTime FromQDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    return DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

inline QDateTime ToQDateTime(const DateTime& value) {
    return QDateTime(QDate(value.year, value.month, value.day),
                     QTime(value.hour, value.minute, value.second));
}

// The dates every date box is given: the widest range a date box takes (none below year 100).
inline QDate FirstBoxDate() { return QDate(100, 1, 1); }
inline QDate LastBoxDate() { return QDate(9999, 12, 31); }

// A tool tip takes a text that looks like markup as markup; a cell's text shows as it is.
inline QString PlainToolTip(const QString& text) {
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
