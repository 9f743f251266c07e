#pragma once
#include <QString>

// Investment types stored in INVESTMENT_TYPE that position maintenance needs.
constexpr int InvestmentTypeUnknown = 0;
constexpr int InvestmentTypeManual = 1;   // price never updated from the quote service
constexpr int InvestmentTypeEquity = 2;

// Whether a position of this stored type has its price updated from the quote service.
bool PriceUpdatesOn(int AStoredType);
// Type to restore when price updates are switched back on: the stored one, manual taken as equity.
int RememberedInvestmentType(int AStoredType);
// Switches price updates of the current position on (ARemembered type) or off (manual); posts.
void SetPositionPriceUpdates(bool AOn, int ARememberedType);
// Writes the security name of the current position; posts.
void SetPositionName(const QString &AName);

enum class TSymbolChange { Unchanged, AlreadyHeld, Changed };
// Gives the current position, its transactions, dividends and research links the symbol ANewSymbol
// (blanks around it removed), as one database transaction. Refuses a symbol longer than SYMBOL_
// holds before writing anything. AlreadyHeld shows its message.
TSymbolChange ChangePositionSymbol(const QString &ANewSymbol);

enum class TPositionMove { Unchanged, AlreadyHeld, Moved };
// Moves the current position with its transactions and dividends to the portfolio named
// ATargetName, as one database transaction; cash rows stay. AlreadyHeld shows its message.
TPositionMove MovePosition(const QString &ATargetName);
