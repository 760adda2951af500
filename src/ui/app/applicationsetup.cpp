#include "applicationsetup.h"

#include "forms/prompter.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace shd {

void setUpApplication()
{
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);
    Prompter::setApplicationTitle(u"睿帆送货单管理软件"_s);
    // Chosen explicitly: left to fontconfig, Chinese text falls back to a Japanese face.
    QFont font = QApplication::font();
    font.setFamilies({u"WenQuanYi Micro Hei"_s});
    QApplication::setFont(font);
    installQtTranslations();
}

bool installQtTranslations()
{
    // The program speaks Chinese whatever the desktop's language: the desktop's regional settings
    // are never consulted.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

} // namespace shd
