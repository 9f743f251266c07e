#pragma once
// What the crash harness (tst_crashes) and its child (kivo_crashworker) agree on: the names and
// figures of the work, so the harness can tell a whole unit of work from half of one.
#include <QString>
#include <cmath>

namespace CrashWork {

// Write-back: positions S0000.. spread over a few portfolios; in round r every price is its
// symbol's base price plus r hundredths.
constexpr int WriteBackPortfolios = 3;
constexpr int WriteBackPositions = 3000;
inline QString Symbol(int AIndex) { return QStringLiteral("S%1").arg(AIndex, 4, 10, QLatin1Char('0')); }
inline int IndexOfSymbol(const QString &ASymbol) { return ASymbol.mid(1).toInt(); }
inline double BasePrice(int AIndex) { return 1 + AIndex % 50; }
inline double Price(int AIndex, int ARound) { return BasePrice(AIndex) + ARound / 100.0; }
inline int RoundOfPrice(int AIndex, double APrice) { return int(std::lround((APrice - BasePrice(AIndex)) * 100.0)); }
inline double Quantity(int AIndex) { return 1 + AIndex % 100; }

// Transaction Saves: buys of 10 and sales of 7 (first in, first out) spread over a few symbols of
// one portfolio that starts with this much cash.
constexpr int SaveSymbols = 5;
constexpr double SaveOpeningCash = 1000000;
constexpr double BuyQuantity = 10;
constexpr double SellQuantity = 7;
constexpr double SavePrice = 2.5;
constexpr double SaveCommission = 1;

} // namespace CrashWork
