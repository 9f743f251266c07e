/*
 * Reads the NewsLinks settings section as sites and turns a stored address into the address a tab
 * opens. It also works out which open news views survive a new list of sites.
 */
#include "NewsSites.h"
#include "store/Settings.h"
#include <QSet>
#include <QStringList>

QList<TNewsSite> ReadNewsSites()
{
    QStringList lines;
    ReadSettingSection(SettingNames::NewsLinks, lines, true);
    QList<TNewsSite> sites;
    for (const QString &line : std::as_const(lines)) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without '=' gets the whole line as both name and address, since left(-1) and
        // mid(0) return all of it.
        sites.append({ line.left(eq), line.mid(eq + 1) });
    }
    return sites;
}

QString NewsSiteUrl(const QString &AStoredAddress)
{
    for (const QLatin1String scheme : { QLatin1String("https://"), QLatin1String("http://") })
        if (AStoredAddress.startsWith(scheme, Qt::CaseInsensitive))
            return AStoredAddress;
    return QStringLiteral("https://") + AStoredAddress;
}

QString NewsSiteUrlOf(const QString &AName)
{
    using namespace SettingNames;
    return NewsSiteUrl(ReadSetting(NewsLinks, AName, ServiceAddress(QuotePageBase) + QStringLiteral("/news")));
}

QHash<QString, QString> KeptNewsViews(const QList<TNewsSite> &AOld, const QList<TNewsSite> &ANew)
{
    QHash<QString, QString> kept;
    QSet<QString> newNames;
    for (const TNewsSite &site : ANew)
        newNames.insert(site.Name);
    QSet<QString> taken;
    for (const TNewsSite &site : ANew) {
        if (AOld.contains(site)) {
            kept.insert(site.Name, site.Name);
            taken.insert(site.Name);
        }
    }
    // Example: old A=x.com, B=y.com and new A=x.com, C=y.com give A to A and C to B. Had B stayed
    // in the new list, C would get no view.
    for (const TNewsSite &site : ANew) {
        if (kept.contains(site.Name))
            continue;
        for (const TNewsSite &old : AOld) {
            if (old.Address == site.Address && !newNames.contains(old.Name) && !taken.contains(old.Name)) {
                kept.insert(site.Name, old.Name);
                taken.insert(old.Name);
                break;
            }
        }
    }
    return kept;
}
