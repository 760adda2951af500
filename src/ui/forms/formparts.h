#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace shd {

class Database;

/// Small pieces every editing window builds its pages from.
namespace FormParts {

/// The database the signed-in session works on (windows exist only while one is open).
Database &currentDatabase();

/// A field caption in front of its box: right-aligned and vertically centred on the box.
QLabel *fieldLabel(const QString &text, QWidget *parent);

} // namespace FormParts

} // namespace shd
