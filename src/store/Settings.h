#pragma once
#include <QString>
#include <QStringList>

// The settings store: rows of SYSTEM_SETTINGS read and written through FDTableSETTINGS of the data
// module, addressed by section and item. Integers are decimal text, booleans "Yes" or "No".
// Opens the connection and the settings cursor when they are closed (a start-up step failed
// before opening them); raises the database's error when the database cannot be opened.
void OpenSettings();
QString ReadSetting(const QString &ASection, const QString &AItem, const QString &ADefault);
int ReadSettingInt(const QString &ASection, const QString &AItem, int ADefault);
bool ReadSettingBool(const QString &ASection, const QString &AItem, bool ADefault);
void WriteSetting(const QString &ASection, const QString &AItem, const QString &AValue);
void WriteSettingInt(const QString &ASection, const QString &AItem, int AValue);
void WriteSettingBool(const QString &ASection, const QString &AItem, bool AValue);
void ClearSettingSection(const QString &ASection);
void ReadSettingSection(const QString &ASection, QStringList &AList, bool AWithValues);
void WriteSettingSection(const QString &ASection, const QStringList &AList);

// Section and item names, in one place.
namespace SettingNames {
inline const QString FormMain = QStringLiteral("FormMain");
inline const QString Top = QStringLiteral("Top");
inline const QString Left = QStringLiteral("Left");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString Maximized = QStringLiteral("Maximized");
inline const QString Index = QStringLiteral("Index");

inline const QString Settings = QStringLiteral("Settings");
inline const QString RadioGroupCGCalc = QStringLiteral("RadioGroupCGCalc");
inline const QString ViewFilter = QStringLiteral("ViewFilter");
inline const QString CheckUpdates = QStringLiteral("CheckUpdates");
inline const QString DetailedCashView = QStringLiteral("DetailedCashView");
inline const QString LocalCurrencyCode = QStringLiteral("LocalCurrencyCode");
inline const QString AfterPageLoadInterval = QStringLiteral("AfterPageLoadInterval");
inline const QString StalePriceDays = QStringLiteral("StalePriceDays");
// "Yes" (the default): a notice lists the price targets an update reached.
inline const QString TargetAlerts = QStringLiteral("TargetAlerts");

inline const QString Data = QStringLiteral("Data");
inline const QString POSITIONSIndexFields = QStringLiteral("POSITIONSIndexFields");
inline const QString DefaultPositionsIndex = QStringLiteral("PORTFOLIO_ID;SYMBOL_;ID");

inline const QString Info = QStringLiteral("Info");
inline const QString UsageCount = QStringLiteral("UsageCount");
inline const QString UsageInterval = QStringLiteral("UsageInterval");

inline const QString WatchList = QStringLiteral("WatchList");
inline const QString PanelInfoHeight = QStringLiteral("PanelInfoHeight");

// The widths a user gave a grid's columns: section "Columns.<grid>", one item per column.
inline const QString Columns = QStringLiteral("Columns");

inline const QString FormWebDataSearch = QStringLiteral("FormWebDataSearch");
inline const QString NewsLinks = QStringLiteral("NewsLinks");

// Outside addresses: a scheme and host with an optional path, no trailing slash.
inline const QString Services = QStringLiteral("Services");
inline const QString QuoteHost = QStringLiteral("QuoteHost");
inline const QString QuoteFallbackHost = QStringLiteral("QuoteFallbackHost");
inline const QString QuoteCookieHost = QStringLiteral("QuoteCookieHost");
inline const QString QuotePageBase = QStringLiteral("QuotePageBase");
inline const QString RatesHost = QStringLiteral("RatesHost");
inline const QString IndexPageBase = QStringLiteral("IndexPageBase");
inline const QString MakerSite = QStringLiteral("MakerSite");
} // namespace SettingNames

// The address of an outside service from section "Services", with its built-in default.
QString ServiceAddress(const QString &AItem);
