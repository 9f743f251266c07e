#pragma once
#include <QLocale>
#include <QString>

// Display patterns of the grids and reports: "#,.00", "0.000", "###,###,###,###.0" and the like.
// '0' forces a digit, '#' shows one when needed, ',' before the decimal mark asks for grouping.
// Separators are the user's locale's (QLocale()).
QString FormatFloat(const QString &APattern, double AValue, const QLocale &ALocale = QLocale());

// Money pattern "#,.00": grouping, two decimals, no forced digit before the decimal mark.
QString FormatMoney(double AValue, const QLocale &ALocale = QLocale());

// Number parsing in the user's locale; group separators are accepted. Throws EConvertError.
double StrToFloat(const QString &AText, const QLocale &ALocale = QLocale());
bool TryStrToFloat(const QString &AText, double &AValue, const QLocale &ALocale = QLocale());
// Decimal integer text, as settings store them. Throws EConvertError.
int StrToInt(const QString &AText);
// Locale number text with ADecimals decimals and no grouping, as entry fields show them.
QString FloatToStr(double AValue, int ADecimals = -1, const QLocale &ALocale = QLocale());
