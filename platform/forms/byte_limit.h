#pragma once
// The byte limit of an edit box: at most n bytes of program text, whole characters only.

#include <QValidator>

class QLineEdit;

class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int maxBytes, QLineEdit* edit);
    int MaxBytes() const { return m_maxBytes; }
    State validate(QString& input, int& position) const override;

private:
    int m_maxBytes;
    QString m_accepted;  // the box's text before the change under validation
};

// Installs or changes the limit; 0 removes it. Either way no count of characters limits the box.
void SetEditByteLimit(QLineEdit* edit, int maxBytes);
int EditByteLimit(const QLineEdit* edit);
