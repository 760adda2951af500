#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

class QLabel;
class QWidget;

namespace shd {

class Database;

/// Small pieces every editing window builds its pages from.
namespace FormParts {

/// The database the signed-in session works on (windows exist only while one is open).
Database &currentDatabase();

/// The style's standard icon, decoded once: every window's toolbar shows the same few, and
/// the style reads each one's pictures from its files whenever it is asked.
QIcon standardIcon(QStyle *style, QStyle::StandardPixmap icon);

/// A field caption in front of its box: right-aligned and vertically centred on the box.
QLabel *fieldLabel(const QString &text, QWidget *parent);

/// The caption a control carries on screen, as messages name its field: the text of the label
/// whose buddy it is, else of the label in front of it in its layout (the cell to its left in a
/// grid, the row's label in a form, the item before it in a row of boxes). Blanks, the
/// trailing colon and mnemonics are left out ("规    格：" is 规格). Empty when there is none.
QString captionOf(const QWidget *control);

} // namespace FormParts

} // namespace shd
