/*
 * Reads the site settings from shd.ini in the home folder. The constructor writes any missing
 * built-in default into the file once. Each value() call reopens the file, falls back to the
 * built-in default for a known key, and trims the result. link() maps each Link to its key, and
 * upgradeProgram() resolves its path against the home folder.
 */
#include "shellsettings.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// One built-in key with the value used when shd.ini lacks that key.
struct Default
{
    const char16_t *key;
    const char16_t *value;
};
// The vendor's pages; each site can point them elsewhere in shd.ini.
const Default kDefaults[] = {
    {u"web/VideoTutorial", u"https://www.example.com/shd/video.html"},
    {u"web/OnlineHelp", u"https://www.example.com/shd/help.html"},
    {u"web/PreSales", u"https://www.example.com/shd/presales.html"},
    {u"web/AfterSales", u"https://www.example.com/shd/support.html"},
    {u"web/InstantMessage", u"https://www.example.com/shd/contact.html"},
    {u"web/Shop", u"https://www.example.com/shd/shop.html"},
    {u"web/HomePage", u"https://www.example.com/shd/"},
    {u"web/CompanyProfile", u"https://www.example.com/shd/about.html"},
    {u"support/Phone", u"400-000-0000"},
    {u"support/Email", u"support@example.com"},
    {u"upgrade/Program", u""},
};

const char16_t *linkKey(ShellSettings::Link which)
{
    switch (which) {
    case ShellSettings::VideoTutorial: return u"web/VideoTutorial";
    case ShellSettings::OnlineHelp: return u"web/OnlineHelp";
    case ShellSettings::PreSales: return u"web/PreSales";
    case ShellSettings::AfterSales: return u"web/AfterSales";
    case ShellSettings::InstantMessage: return u"web/InstantMessage";
    case ShellSettings::Shop: return u"web/Shop";
    case ShellSettings::HomePage: return u"web/HomePage";
    case ShellSettings::CompanyProfile: return u"web/CompanyProfile";
    }
    // A value outside the enum falls back to the home page key.
    return u"web/HomePage";
}
} // namespace

ShellSettings::ShellSettings(const QString &home)
    : m_home(home)
    , m_path(QDir(home).filePath(u"shd.ini"_s))
{
    QSettings s(m_path, QSettings::IniFormat);
    bool added = false;
    // Only keys that are missing are written, so values a site has set are never overwritten.
    for (const Default &d : kDefaults) {
        const QString key = QString::fromUtf16(d.key);
        if (!s.contains(key)) {
            s.setValue(key, QString::fromUtf16(d.value));
            added = true;
        }
    }
    // The file is synced only when something was added, so an unchanged file is not rewritten.
    if (added)
        s.sync(); // a read-only home keeps working with the defaults
}

QString ShellSettings::value(const QString &key) const
{
    QSettings s(m_path, QSettings::IniFormat);
    for (const Default &d : kDefaults) {
        // A known key missing from the file still gets its default, for example when shd.ini was
        // removed after construction.
        if (key == QString::fromUtf16(d.key))
            return s.value(key, QString::fromUtf16(d.value)).toString().trimmed();
    }
    // An unknown key that is absent from the file gives an empty string.
    return s.value(key).toString().trimmed();
}

QString ShellSettings::link(Link which) const
{
    return value(QString::fromUtf16(linkKey(which)));
}

QString ShellSettings::supportPhone() const
{
    return value(u"support/Phone"_s);
}

QString ShellSettings::supportEmail() const
{
    return value(u"support/Email"_s);
}

QString ShellSettings::upgradeProgram() const
{
    const QString program = value(u"upgrade/Program"_s);
    // An empty setting means there is no upgrade program, and the caller gets an empty path.
    if (program.isEmpty())
        return {};
    // A relative name such as "bin/up" becomes home/bin/up, while an absolute path stays as it is.
    return QDir(m_home).absoluteFilePath(program);
}

} // namespace shd
