#pragma once
#include <QString>
#include <QVector>

enum class TFieldKind { String, FixedChar, Integer, BigInt, Decimal, Date, Float };

// The program's definition of one column as a cursor sees it.
struct TFieldDef
{
    QString Name;
    TFieldKind Kind = TFieldKind::String;
    int Size = 0;      // characters, for text
    int Scale = 0;     // decimals, for Decimal
    bool Required = false;
    QString DisplayFormat;
    QString Caption;   // display label; the column name when empty

    QString DisplayLabel() const { return Caption.isEmpty() ? Name : Caption; }
    bool IsNumeric() const
    {
        return Kind == TFieldKind::Integer || Kind == TFieldKind::BigInt || Kind == TFieldKind::Decimal
            || Kind == TFieldKind::Float;
    }
};

using TFieldDefs = QVector<TFieldDef>;

// Field definitions of the tables, in the order the cursors list them (and of the two tables no
// cursor shows: PRICE_UPDATES and EXCHANGE_RATES).
const TFieldDefs &SchemaFields(const QString &ATable);
