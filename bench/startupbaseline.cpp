// The bare start-up the desktop program is measured against (bench_startup): a Qt program that
// shows one dialog with two line edits, with the same application font and captions as the
// sign-in dialog, and nothing else.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({u"WenQuanYi Micro Hei"_s});
    QApplication::setFont(font);
    QDialog dialog;
    dialog.setWindowTitle(u"睿帆送货单软件[用户登录]"_s);
    auto *form = new QFormLayout(&dialog);
    form->addRow(u"帐户："_s, new QLineEdit(u"001"_s, &dialog));
    form->addRow(u"密码："_s, new QLineEdit(&dialog));
    dialog.show();
    return app.exec();
}
