#include "MakerSite.h"
#include "Settings.h"

namespace {
QString PathOf(TMakerPage APage)
{
    switch (APage) {
    case TMakerPage::Home: return QString();
    case TMakerPage::Contact: return QStringLiteral("/contact.html");
    case TMakerPage::Donate: return QStringLiteral("/donate.html");
    case TMakerPage::HelpWiki: return QStringLiteral("/wiki");
    case TMakerPage::CurrencyHelp: return QStringLiteral("/wiki/Currency");
    case TMakerPage::Download: return QStringLiteral("/download.html");
    case TMakerPage::BuildText: return QStringLiteral("/build.txt");
    }
    return QString();
}
} // namespace

QString MakerPageAddress(TMakerPage APage)
{
    const QString site = ServiceAddress(SettingNames::MakerSite);
    return site.isEmpty() ? QString() : site + PathOf(APage);
}

bool HasMakerSite()
{
    return !ServiceAddress(SettingNames::MakerSite).isEmpty();
}
