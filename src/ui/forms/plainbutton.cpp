/*
 * Builds a named push button that Enter does not press as an auto-default.
 */
#include "plainbutton.h"

#include <QPushButton>

namespace shd {

QPushButton *plainButton(const QString &name, const QString &text, QWidget *parent, const QIcon &icon)
{
    auto *b = new QPushButton(icon, text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace shd
