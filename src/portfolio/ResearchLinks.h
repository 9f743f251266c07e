#pragma once
#include <QString>
#include <QUrl>

class TTableCursor;

// Research links: rows of URLS keyed by SYMBOL_ and DESCRIPTION, kept through a links cursor that
// follows the positions or the watch list on SYMBOL_.

// What opening a link's address does: web addresses (http, https) open in the browser, local files
// with the desktop's handler; anything else is refused with a reason.
struct TLinkTarget
{
    enum TKind { Web, LocalFile, Refused };
    TKind Kind = Refused;
    QUrl Url;
    QString Error;
};
TLinkTarget LinkTarget(const QString &AAddress);

// Why an address may not be kept as a link (empty when it may): only http(s) addresses with a host
// and absolute local paths (also as file: addresses) are kept.
QString LinkAddressError(const QString &AAddress);

// Why ADescription may not describe a link of ASymbol: another row of ALinks already has it (the
// table's key, compared as the table compares it). AExceptCurrent leaves the current row out (an edit).
QString LinkDescriptionError(TTableCursor &ALinks, const QString &ASymbol, const QString &ADescription, bool AExceptCurrent);

// Adds a link of ASymbol; a link of the symbol with the same description gets the new address
// instead (adding under a used description replaces its link).
void AddResearchLink(TTableCursor &ALinks, const QString &ASymbol, const QString &ADescription, const QString &AURL);
// Gives the current link a new description and address; refused (Exception) when another link of
// its symbol has that description or the address may not be kept.
void EditResearchLink(TTableCursor &ALinks, const QString &ADescription, const QString &AURL);
// Deletes the current link, if there is one.
void DeleteResearchLink(TTableCursor &ALinks);
