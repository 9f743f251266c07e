#include "ResearchLinks.h"
#include "store/Cursor.h"
#include "base/Errors.h"
#include <QDir>
#include <QFileInfo>

namespace {
const QString SymbolField = QStringLiteral("SYMBOL_");
const QString DescriptionField = QStringLiteral("DESCRIPTION");
const QString UrlField = QStringLiteral("URL");

bool StartsWith(const QString &AText, const char *APrefix)
{
    return AText.startsWith(QLatin1String(APrefix), Qt::CaseInsensitive);
}

// The local path an address names, or empty when it names none.
QString LocalPathOf(const QString &AAddress)
{
    if (StartsWith(AAddress, "file:")) {
        const QUrl url(AAddress);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    if (AAddress.startsWith(QLatin1String("~/")))
        return QDir::homePath() + AAddress.mid(1);
    if (AAddress.startsWith(QLatin1Char('/')))
        return AAddress;
    return QString();
}

QUrl WebUrlOf(const QString &AAddress)
{
    if (!StartsWith(AAddress, "http://") && !StartsWith(AAddress, "https://"))
        return QUrl();
    const QUrl url(AAddress, QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

// The key as the table compares it: cut to the column's width, trailing blanks not counted.
QString KeyText(const QString &AText, int AWidth)
{
    QString text = AWidth > 0 ? AText.left(AWidth) : AText;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
} // namespace

TLinkTarget LinkTarget(const QString &AAddress)
{
    TLinkTarget target;
    const QString address = AAddress.trimmed();
    const QUrl web = WebUrlOf(address);
    if (web.isValid()) {
        target.Kind = TLinkTarget::Web;
        target.Url = web;
        return target;
    }
    const QString path = LocalPathOf(address);
    if (path.isEmpty()) {
        target.Error = QStringLiteral("Only web addresses (http or https) and local files can be opened: ") + address;
        return target;
    }
    if (!QFileInfo::exists(path)) {
        target.Error = QStringLiteral("The file %1 does not exist").arg(path);
        return target;
    }
    target.Kind = TLinkTarget::LocalFile;
    target.Url = QUrl::fromLocalFile(path);
    return target;
}

QString LinkAddressError(const QString &AAddress)
{
    const QString address = AAddress.trimmed();
    if (WebUrlOf(address).isValid() || !LocalPathOf(address).isEmpty())
        return QString();
    return QStringLiteral("Please enter a full web address beginning with http:// or https://, or the full path of a local document");
}

namespace {
// Row of ALinks holding a link of ASymbol described as ADescription, or -1.
int FindDescription(TTableCursor &ALinks, const QString &ASymbol, const QString &ADescription, bool AExceptCurrent)
{
    // Another cursor on the same table (positions or watch list) may have added rows since.
    ALinks.Refresh();
    const int description = ALinks.FieldIndex(DescriptionField);
    const int symbol = ALinks.FieldIndex(SymbolField);
    const int width = ALinks.FieldDefs()[description].Size;
    const QString key = KeyText(ADescription, width);
    for (int row = 0; row < ALinks.RecordCount(); ++row) {
        if (AExceptCurrent && row == ALinks.CurrentRow())
            continue;
        if (KeyText(ALinks.RowValue(row, symbol).toString(), 0) == KeyText(ASymbol, 0)
            && KeyText(ALinks.RowValue(row, description).toString(), width) == key)
            return row;
    }
    return -1;
}
} // namespace

QString LinkDescriptionError(TTableCursor &ALinks, const QString &ASymbol, const QString &ADescription, bool AExceptCurrent)
{
    if (FindDescription(ALinks, ASymbol, ADescription, AExceptCurrent) < 0)
        return QString();
    const int width = ALinks.FieldDefs()[ALinks.FieldIndex(DescriptionField)].Size;
    return QStringLiteral("%1 already has a link described as \"%2\"; please choose another description")
        .arg(ASymbol, KeyText(ADescription, width));
}

void AddResearchLink(TTableCursor &ALinks, const QString &ASymbol, const QString &ADescription, const QString &AURL)
{
    const QString addressError = LinkAddressError(AURL);
    if (!addressError.isEmpty())
        throw Exception(addressError);
    const int existing = FindDescription(ALinks, ASymbol, ADescription, false);
    if (existing >= 0) {
        // Replacing in place keeps the old link should the write fail.
        ALinks.MoveToRow(existing);
        ALinks.Edit();
    } else {
        ALinks.Append();
        ALinks.FieldByName(SymbolField).SetAsString(ASymbol);
        ALinks.FieldByName(DescriptionField).SetAsString(ADescription);
    }
    ALinks.FieldByName(UrlField).SetAsString(AURL.trimmed());
    ALinks.Post();
}

void EditResearchLink(TTableCursor &ALinks, const QString &ADescription, const QString &AURL)
{
    if (ALinks.IsEmpty())
        return;
    const QString addressError = LinkAddressError(AURL);
    if (!addressError.isEmpty())
        throw Exception(addressError);
    const QString symbol = ALinks.FieldByName(SymbolField).AsString();
    const QString descriptionError = LinkDescriptionError(ALinks, symbol, ADescription, true);
    if (!descriptionError.isEmpty())
        throw Exception(descriptionError);
    ALinks.Edit();
    ALinks.FieldByName(DescriptionField).SetAsString(ADescription);
    ALinks.FieldByName(UrlField).SetAsString(AURL.trimmed());
    ALinks.Post();
}

void DeleteResearchLink(TTableCursor &ALinks)
{
    if (!ALinks.IsEmpty())
        ALinks.Delete();
}
