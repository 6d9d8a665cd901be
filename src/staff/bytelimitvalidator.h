#pragma once

#include <QValidator>

// Keeps a one-line input within the bytes its field holds in Windows-31J, so that a key
// that would overflow the field is refused as it is typed, and optionally turns letters to
// upper case as they are typed (codes are compared and stored in upper case).
class ByteLimitValidator final : public QValidator
{
    Q_OBJECT

public:
    explicit ByteLimitValidator(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ByteLimitValidator)

    // 0: no limit.
    void setMaxBytes(int bytes) { m_maxBytes = bytes; }
    int maxBytes() const { return m_maxBytes; }
    void setUpperCase(bool on) { m_upperCase = on; }
    bool upperCase() const { return m_upperCase; }

    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes = 0;
    bool m_upperCase = false;
};
