/*
 * Holds the run's choices in one object, made on first use by Preferences(), and fills it from the
 * settings at start-up. The options dialog's choices are each written to the settings and then
 * copied into that object. The file also supplies the positions index orders, the NewsLinks
 * defaults and the stripping of schemes from their addresses.
 */
#include "Preferences.h"
#include "ViewFilter.h"
#include "store/MakerSite.h"
#include "store/Settings.h"

using namespace SettingNames;

TPreferences &Preferences()
{
    static TPreferences preferences;
    return preferences;
}

void RestorePreferences()
{
    TPreferences &p = Preferences();
    p.CapitalGainMethod = ReadSettingInt(Settings, RadioGroupCGCalc, 0);
    p.ViewFilter = ReadSettingInt(Settings, ViewFilter, 0);
    p.CheckUpdates = ReadSettingBool(Settings, CheckUpdates, true);
    // Out-of-range stored values are brought into 1 to MaxStalePriceDays: 0 reads as 1, and 500 as
    // 365.
    p.StalePriceDays = qBound(1, ReadSettingInt(Settings, StalePriceDays, TPreferences::DefaultStalePriceDays),
                              TPreferences::MaxStalePriceDays);
}

QString PositionsIndexFields(bool AByStockName)
{
    return AByStockName ? QStringLiteral("PORTFOLIO_ID;STOCK_NAME;ID") : DefaultPositionsIndex;
}

bool PositionsIndexIsByStockName()
{
    // Any stored order other than the default, even one this file never writes, counts as by name.
    return ReadSetting(Data, POSITIONSIndexFields, DefaultPositionsIndex) != DefaultPositionsIndex;
}

QStringList DefaultNewsLinks()
{
    return { QStringLiteral("Yahoo=finance.yahoo.com"),
             QStringLiteral("Bloomberg=www.bloomberg.com"),
             QStringLiteral("MoneyCentral=www.msn.com"),
             QStringLiteral("Wall Street Journal=www.wsj.com"),
             QStringLiteral("Financial Times=www.ft.com") };
}

bool ReadNewsLinksWithDefaults(QStringList &ALines)
{
    ReadSettingSection(NewsLinks, ALines, true);
    if (!ALines.isEmpty())
        return false;
    // The defaults are written back at once, so the section is no longer empty on the next read.
    ALines = DefaultNewsLinks();
    WriteSettingSection(NewsLinks, ALines);
    return true;
}

QStringList StripNewsLinkSchemes(const QStringList &ALines)
{
    QStringList result;
    for (const QString &line : ALines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            result << line;
            continue;
        }
        QString address = line.mid(eq + 1);
        const int scheme = address.indexOf(QLatin1String("://"));
        if (scheme >= 0)
            address = address.mid(scheme + 3);
        result << line.left(eq + 1) + address;
    }
    return result;
}

void ApplyOptions(const TOptionsChoice &AChoice, const std::function<void(const QString &)> &AApplyLocalCurrencyCode)
{
    TPreferences &p = Preferences();
    WriteSettingInt(Settings, ViewFilter, AChoice.ViewFilter);
    p.ViewFilter = AChoice.ViewFilter;
    // The filter is applied to the positions cursor at once, not only stored.
    SetPositionFilter(AChoice.ViewFilter);

    WriteSettingBool(Settings, CheckUpdates, AChoice.CheckUpdates);
    p.CheckUpdates = AChoice.CheckUpdates;

    // Called before the code is stored, so if it throws, neither the code nor any later choice is
    // written.
    if (AApplyLocalCurrencyCode)
        AApplyLocalCurrencyCode(AChoice.LocalCurrencyCode);
    WriteSetting(Settings, LocalCurrencyCode, AChoice.LocalCurrencyCode);

    WriteSettingInt(Settings, RadioGroupCGCalc, AChoice.CapitalGainMethod);
    p.CapitalGainMethod = AChoice.CapitalGainMethod;

    WriteSetting(Data, POSITIONSIndexFields, PositionsIndexFields(AChoice.IndexByStockName));

    WriteSettingInt(Settings, StalePriceDays, AChoice.StalePriceDays);
    p.StalePriceDays = AChoice.StalePriceDays;
    WriteSettingBool(Settings, SettingNames::TargetAlerts, AChoice.TargetAlerts);

    if (AChoice.NewsLinksChanged)
        WriteSettingSection(NewsLinks, StripNewsLinkSchemes(AChoice.NewsLinks));
}

QString CurrencyHelpAddress()
{
    return MakerPageAddress(TMakerPage::CurrencyHelp);
}
