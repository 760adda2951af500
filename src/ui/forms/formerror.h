#pragma once

#include <QString>

#include <exception>

namespace shd {

/// An error a window raises with a text for the user ("请先删除子类"). The framework catches it
/// around every action, field assignment and save check, shows the text in an error box and
/// leaves the data as it was.
class FormError : public std::exception
{
public:
    explicit FormError(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
    {
    }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace shd
