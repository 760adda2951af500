#pragma once

#include <QDialog>

namespace shd {

/// The about box: product, edition, where the data lives and who is signed in.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

} // namespace shd
