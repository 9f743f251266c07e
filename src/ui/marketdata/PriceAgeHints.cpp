/*
 * Gives the LAST_ column of a cursor model two extra answers through a cell-hint callback: a
 * tooltip telling when the row's price was fetched, and, for the model's mark role, whether that
 * price is stale. The callback reads the row's symbol and investment type from the model's current
 * cursor on each call. It looks the fetch time up in the book's price times.
 */
#include "PriceAgeHints.h"
#include "marketdata/QuoteGrabberBase.h"
#include "options/Preferences.h"
#include "store/Cursor.h"
#include "ui/store/CursorModel.h"
#include <QLocale>

void ShowPriceAges(TCursorModel &AModel, const TQuoteGrabberBase &ABook)
{
    // Only addresses are captured, so the model and the book must live as long as the hint stays
    // installed.
    TCursorModel *model = &AModel;
    const TQuoteGrabberBase *book = &ABook;
    AModel.SetCellHint([model, book](int ARow, const QString &AFieldName, int ARole) -> QVariant {
        // Every other column and role gets an empty QVariant, which leaves that cell as the model
        // would show it anyway.
        if (AFieldName != QLatin1String("LAST_") || (ARole != Qt::ToolTipRole && ARole != TCursorModel::MarkRole))
            return QVariant();
        TTableCursor &cursor = *model->Cursor();
        const int symbolField = cursor.FieldIndex(QStringLiteral("SYMBOL_"));
        const int typeField = cursor.FieldIndex(QStringLiteral("INVESTMENT_TYPE"));
        // Without a SYMBOL_ field no time can be looked up, so there is no hint. A missing
        // INVESTMENT_TYPE field only means the row counts as not manual.
        if (symbolField < 0)
            return QVariant();
        const bool manual = typeField >= 0 && cursor.RowValue(ARow, typeField).toInt() == itManual;
        const QDateTime time = book->PriceTimes().Time(cursor.RowValue(ARow, symbolField).toString());
        // The mark role answers a bool, and a manual row is never marked whatever its time is.
        if (ARole == TCursorModel::MarkRole)
            return !manual && TPriceTimes::IsStale(time, QDateTime::currentDateTimeUtc(), Preferences().StalePriceDays);
        if (manual)
            return QStringLiteral("Price entered by hand");
        // An invalid time means the book holds no fetch time for this symbol.
        if (!time.isValid())
            return QStringLiteral("Price not fetched from the quote service yet");
        return QStringLiteral("Price updated ") + QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    });
}
