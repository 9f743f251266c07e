#pragma once
#include <QHash>
#include <QList>
#include <QString>

// A news site of the "NewsLinks" section: the tab's text and the stored address (host with an
// optional path, normally without a scheme).
struct TNewsSite
{
    QString Name;
    QString Address;
    bool operator==(const TNewsSite &AOther) const { return Name == AOther.Name && Address == AOther.Address; }
};

// The stored news sites in the order the settings store returns them (by name).
QList<TNewsSite> ReadNewsSites();

// The address a tab opens: "https://" followed by the stored value. A value that already begins
// with "http://" or "https://" (written by hand for an intranet or local site) is used as it is.
QString NewsSiteUrl(const QString &AStoredAddress);
// The address of the named site; a name no longer stored opens the quote site's news page.
QString NewsSiteUrlOf(const QString &AName);

// Which open views survive a new list of sites: maps a new site's name to the name of the old
// site whose view it keeps. A site keeps its own view while its address is unchanged; a renamed
// site (its old name gone, the same address) takes the old view over. Views not named are closed.
QHash<QString, QString> KeptNewsViews(const QList<TNewsSite> &AOld, const QList<TNewsSite> &ANew);
