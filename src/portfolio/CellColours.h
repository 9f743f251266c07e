#pragma once
#include "base/DateUtil.h"
#include <QString>
#include <QVariant>

// Colours the positions, summary, cash and watch-list grids paint their cells with.
enum class TCellBackground { White, InfoTip, Silver, Gold, PaleGreen, Aquamarine, Yellow, Red, Stale };
// Text colours: as the grid sets it, the grid's normal text colour, or red.
enum class TCellTextColour { GridDefault, Normal, Red };

struct TCellColours
{
    TCellBackground Background = TCellBackground::White;
    TCellTextColour Text = TCellTextColour::GridDefault;
};

// What the painter knows of one cell.
struct TCellInput
{
    QString FieldName;        // the column's field
    QString Text;             // the cell's text as the grid shows it
    QVariant Value;           // the field's value (null when empty)
    QVariant InvestmentType;  // INVESTMENT_TYPE of the painted row, null when none
    QVariant Last;            // LAST_ of the painted row, null when none
    TDateTime Now = 0;        // the current date and time
    bool Stale = false;       // the row's price is older than the user wants it
};

TCellColours CellColours(const TCellInput &ACell);

// Background colour as RGB (InfoTip has none of its own: the system's tool-tip colour; Stale is a
// pale orange, apart from the flag and target colours).
unsigned CellBackgroundRgb(TCellBackground ABackground);
