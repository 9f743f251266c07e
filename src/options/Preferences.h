#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The choices held in memory for the whole run: the positions view filter (0 to 3), the
// capital-gain method (0 FIFO, 1 LIFO, 2 pooled, 3 pooled with 30 days LIFO), the update check and
// the days after which a price counts as stale in the grids. The options dialog shows and changes
// them; code that needs them reads them here.
struct TPreferences
{
    static constexpr int DefaultStalePriceDays = 7;
    static constexpr int MaxStalePriceDays = 365;

    int ViewFilter = 0;
    int CapitalGainMethod = 0;
    bool CheckUpdates = true;
    int StalePriceDays = DefaultStalePriceDays;
};

TPreferences &Preferences();

// Loads the choices from the settings (start-up).
void RestorePreferences();

// Positions index orders of the "Index of Stock Positions" choice.
QString PositionsIndexFields(bool AByStockName);
// True when the stored index order sorts by name (anything but the default order).
bool PositionsIndexIsByStockName();

// The news sites written when the "NewsLinks" section is empty, as name=address lines.
QStringList DefaultNewsLinks();
// The "NewsLinks" section as name=address lines; writes the defaults first when it is empty and
// then returns true.
bool ReadNewsLinksWithDefaults(QStringList &ALines);
// Removes everything up to and including the first "://" from the address of each line.
QStringList StripNewsLinkSchemes(const QStringList &ALines);

// What the options dialog applies.
struct TOptionsChoice
{
    int ViewFilter = 0;
    bool CheckUpdates = true;
    QString LocalCurrencyCode;
    int CapitalGainMethod = 0;
    bool IndexByStockName = false;
    bool NewsLinksChanged = false;
    QStringList NewsLinks;   // name=address lines
    int StalePriceDays = TPreferences::DefaultStalePriceDays;
    bool TargetAlerts = true;   // the notice of price targets reached
};

// Stores and applies the options in order; the in-memory choices follow each step. A failure of
// AApplyLocalCurrencyCode ends the steps there.
void ApplyOptions(const TOptionsChoice &AChoice, const std::function<void(const QString &)> &AApplyLocalCurrencyCode);

// The maker's page on currency handling; empty while no maker site is set.
QString CurrencyHelpAddress();
