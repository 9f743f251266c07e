#pragma once
#include <QDate>
#include <QString>

class TConnection;

// Copies every portfolio's current totals (market value, cash and cost, in its own and in the local
// currency) into its snapshot of ADay; a snapshot written earlier that day is replaced. Nothing is
// written when the database has no snapshot table.
void WritePortfolioSnapshots(TConnection &AConnection, const QDate &ADay, const QString &ALocalCurrencyCode);
