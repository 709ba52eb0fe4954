#include "platform/forms/byte_limit.h"

#include <QLineEdit>

#include <limits>

#include "platform/forms/qt_text.h"

namespace {

int ProgramBytes(const QString& text) { return static_cast<int>(FromQString(text).size()); }

}  // namespace

ByteLimitValidator::ByteLimitValidator(int maxBytes, QLineEdit* edit)
    : QValidator(edit), m_maxBytes(maxBytes), m_accepted(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_accepted = text; });
}

QValidator::State ByteLimitValidator::validate(QString& input, int& position) const {
    if (ProgramBytes(input) <= m_maxBytes) return Acceptable;
    // What the change inserted lies between the parts it shares with the text before it; only
    // as many whole characters of it go in as the limit leaves room for.
    qsizetype prefix = 0;
    const qsizetype shortest = std::min(input.size(), m_accepted.size());
    while (prefix < shortest && input[prefix] == m_accepted[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix &&
           input[input.size() - 1 - suffix] == m_accepted[m_accepted.size() - 1 - suffix])
        ++suffix;
    const QString before = input.left(prefix);
    const QString after = input.right(suffix);
    const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
    const int kept = ProgramBytes(before + after);
    if (kept > m_maxBytes) return Invalid;
    int room = m_maxBytes - kept;
    QString taken;
    for (qsizetype i = 0; i < inserted.size();) {
        const qsizetype length = inserted[i].isHighSurrogate() && i + 1 < inserted.size() ? 2 : 1;
        const QString character = inserted.mid(i, length);
        const int bytes = ProgramBytes(character);
        if (bytes > room) break;
        room -= bytes;
        taken += character;
        i += length;
    }
    input = before + taken + after;
    position = static_cast<int>(before.size() + taken.size());
    return Acceptable;
}

void SetEditByteLimit(QLineEdit* edit, int maxBytes) {
    if (const auto* old = dynamic_cast<const ByteLimitValidator*>(edit->validator())) {
        edit->setValidator(nullptr);
        delete old;
    }
    // The byte limit is the only limit: Qt's own default cuts a value at 32,767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    if (maxBytes > 0) edit->setValidator(new ByteLimitValidator(maxBytes, edit));
}

int EditByteLimit(const QLineEdit* edit) {
    const auto* limit = dynamic_cast<const ByteLimitValidator*>(edit->validator());
    return limit ? limit->MaxBytes() : 0;
}
