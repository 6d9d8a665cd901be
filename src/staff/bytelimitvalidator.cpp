#include "bytelimitvalidator.h"

#include "cp932.h"

ByteLimitValidator::ByteLimitValidator(QObject *parent) : QValidator(parent) {}

QValidator::State ByteLimitValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (m_upperCase) {
        // Case mapping keeps the length of these texts (Latin and full-width letters), so
        // the caret stays where it was.
        const QString upper = input.toUpper();
        if (upper.size() == input.size())
            input = upper;
    }
    if (m_maxBytes > 0 && Cp932::byteLength(input) > m_maxBytes)
        return Invalid;
    return Acceptable;
}
