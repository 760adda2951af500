#pragma once

#include <QString>

namespace shd {

/// The shell's own settings in the home's shd.ini: the vendor's web addresses, the support
/// contacts and the upgrade program. Missing keys are written with their defaults, so the
/// file always shows what can be changed.
class ShellSettings
{
public:
    enum Link { VideoTutorial, OnlineHelp, PreSales, AfterSales, InstantMessage, Shop, HomePage, CompanyProfile };

    explicit ShellSettings(const QString &home);

    QString filePath() const { return m_path; }
    QString link(Link which) const;
    QString supportPhone() const;
    QString supportEmail() const;
    /// The upgrade program; relative paths are taken from the home. Empty when none is configured.
    QString upgradeProgram() const;

private:
    QString value(const QString &key) const;
    QString m_home;
    QString m_path;
};

} // namespace shd
