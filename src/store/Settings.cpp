#include "Settings.h"
#include "DataModule.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"

namespace {

const QString KDefault = QStringLiteral("Default");

TTableCursor &SettingsCursor()
{
    if (!DataModulePortfolo)
        throw EDatabaseError(QStringLiteral("FDTableSETTINGS: no data module"));
    TTableCursor &c = *DataModulePortfolo->FDTableSETTINGS;
    if (!c.Active())
        throw EDatabaseError(QStringLiteral("FDTableSETTINGS: Cannot perform this operation on a closed dataset"));
    return c;
}

bool LocateSetting(TTableCursor &C, const QString &ASection, const QString &AItem)
{
    return C.Locate(QStringLiteral("USER_ID;COMPONENT;SECTION;ITEM"), { KDefault, KDefault, ASection, AItem });
}

} // namespace

void OpenSettings()
{
    if (!DataModulePortfolo)
        throw EDatabaseError(QStringLiteral("FDTableSETTINGS: no data module"));
    TTableCursor &c = *DataModulePortfolo->FDTableSETTINGS;
    if (c.Active())
        return;
    DataModulePortfolo->FDConnection1->Open();
    c.Open();
}

QString ReadSetting(const QString &ASection, const QString &AItem, const QString &ADefault)
{
    TTableCursor &c = SettingsCursor();
    if (!LocateSetting(c, ASection, AItem))
        return ADefault;
    return c.FieldByName(ColumnNames::SETTING).AsString();
}

int ReadSettingInt(const QString &ASection, const QString &AItem, int ADefault)
{
    try {
        return StrToInt(ReadSetting(ASection, AItem, QString::number(ADefault)));
    } catch (const EConvertError &e) {
        // At start-up this ends the remaining steps: the user has to know which row to mend.
        throw EConvertError(QStringLiteral("Setting \"%1\" of section \"%2\": %3").arg(AItem, ASection, e.Message()));
    }
}

bool ReadSettingBool(const QString &ASection, const QString &AItem, bool ADefault)
{
    return ReadSetting(ASection, AItem, ADefault ? QStringLiteral("Yes") : QStringLiteral("No")) == QLatin1String("Yes");
}

void WriteSetting(const QString &ASection, const QString &AItem, const QString &AValue)
{
    TTableCursor &c = SettingsCursor();
    TPostOrCancel row(c);
    if (LocateSetting(c, ASection, AItem)) {
        c.Edit();
    } else {
        c.Insert();
        c.FieldByName(ColumnNames::USER_ID).SetAsString(KDefault);
        c.FieldByName(ColumnNames::COMPONENT).SetAsString(KDefault);
        c.FieldByName(ColumnNames::SECTION).SetAsString(ASection);
        c.FieldByName(ColumnNames::ITEM).SetAsString(AItem);
    }
    c.FieldByName(ColumnNames::SETTING).SetAsString(AValue);
    c.Post();
}

void WriteSettingInt(const QString &ASection, const QString &AItem, int AValue)
{
    WriteSetting(ASection, AItem, QString::number(AValue));
}

void WriteSettingBool(const QString &ASection, const QString &AItem, bool AValue)
{
    WriteSetting(ASection, AItem, AValue ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void ClearSettingSection(const QString &ASection)
{
    TTableCursor &c = SettingsCursor();
    c.CheckBrowseMode();
    const int section = c.FieldIndex(ColumnNames::SECTION);
    int row = 0;
    while (row < c.RecordCount()) {
        if (c.RowValue(row, section).toString() == ASection) {
            c.MoveToRow(row);
            c.Delete();
        } else {
            ++row;
        }
    }
}

void ReadSettingSection(const QString &ASection, QStringList &AList, bool AWithValues)
{
    TTableCursor &c = SettingsCursor();
    AList.clear();
    c.CheckBrowseMode();
    const int section = c.FieldIndex(ColumnNames::SECTION);
    const int item = c.FieldIndex(ColumnNames::ITEM);
    const int setting = c.FieldIndex(ColumnNames::SETTING);
    for (int row = 0; row < c.RecordCount(); ++row) {
        if (c.RowValue(row, section).toString() != ASection)
            continue;
        const QString name = c.RowValue(row, item).toString();
        AList << (AWithValues ? name + QLatin1Char('=') + c.RowValue(row, setting).toString() : name);
    }
}

void WriteSettingSection(const QString &ASection, const QStringList &AList)
{
    ClearSettingSection(ASection);
    for (const QString &line : AList) {
        const QString t = line.trimmed();
        const int eq = t.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? t : t.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : t.mid(eq + 1).trimmed();
        if (name.isEmpty())
            continue;
        try {
            WriteSetting(ASection, name, value);
        } catch (const std::exception &) {
            Messages().ShowMessage(QStringLiteral("Problem saving setting ") + ASection + QLatin1Char(' ') + name
                                   + QLatin1Char(' ') + value);
        }
    }
}

QString ServiceAddress(const QString &AItem)
{
    using namespace SettingNames;
    static const QHash<QString, QString> defaults = {
        { QuoteHost, QStringLiteral("https://query1.finance.yahoo.com") },
        { QuoteFallbackHost, QStringLiteral("https://query2.finance.yahoo.com") },
        { QuoteCookieHost, QStringLiteral("https://fc.yahoo.com") },
        { QuotePageBase, QStringLiteral("https://finance.yahoo.com") },
        { RatesHost, QStringLiteral("https://api.frankfurter.dev/v1") },
        { IndexPageBase, QStringLiteral("https://www.bloomberg.com") },
        { MakerSite, QString() },
    };
    QString value = ReadSetting(Services, AItem, defaults.value(AItem)).trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}
