#include "PriceCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "base/ErrorReport.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabberBase.h"
#include "marketdata/TargetCrossings.h"
#include "store/DataModule.h"
#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Commands that change the book, the positions or the totals while a run or write-back works
// (a restore reopens the database and refills the book under the run's feet), and the watch list's
// run, which shares the progress window.
QList<QAction *> PriceUpdateConflicts(const TMainActions &A)
{
    return { A.ActionUpdatePrices, A.ActionUpdatePositionPrice, A.ActionAddPortfolio, A.ActionDeletePortfolio,
             A.ActionAddTransaction, A.ActionDeletePosition, A.ActionPositionProperties, A.ActionReports,
             A.ActionRecalculateTotals, A.ActionRestoreData, A.MenuItemUpdateWatchPrices };
}

void ActionUpdatePricesExecute(const TMainContext &AContext)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TTargetCrossings crossings;
    {
        TCommandsPaused paused(PriceUpdateConflicts(*AContext.Actions));
        if (!AContext.QuoteBook->UpdatePrices()) {
            AContext.ShowStatus(QStringLiteral("Price update stopped"));
            return;
        }
        // Said before the write-back, which may fail on its own.
        AContext.ShowStatus(QStringLiteral("Prices: ") + AContext.QuoteBook->LastRunSummary().CountsText());
        WritePortfolioPrices(AContext, false, &crossings);
    }
    if (AContext.TargetsReached)
        AContext.TargetsReached(crossings);
}

void ActionUpdatePositionPriceExecute(const TMainContext &AContext)
{
    if (AContext.DataModule->FDTablePOSITIONS->IsEmpty())
        return;
    TTargetCrossings crossings;
    {
        TCommandsPaused paused(PriceUpdateConflicts(*AContext.Actions));
        TTableCursor &positions = *AContext.DataModule->FDTablePOSITIONS;
        const QString symbol = positions.FieldByName(ColumnNames::SYMBOL_).AsString();
        crossings.BeforeWrite(positions);
        AContext.QuoteBook->UpdatePrice();
        crossings.AfterWrite(positions);
        if (const TStockQuote *quote = AContext.QuoteBook->QuoteFind(symbol); quote && !quote->LastError.isEmpty())
            AContext.ShowStatus(QStringLiteral("Price of %1 not updated: %2").arg(symbol, quote->LastError));
    }
    if (AContext.TargetsReached)
        AContext.TargetsReached(crossings);
}

} // namespace

void BindPriceCommands(const TMainContext &AContext)
{
    const TMainActions &a = *AContext.Actions;
    BindCommand(a.ActionUpdatePrices, AContext.Window, [AContext] { ActionUpdatePricesExecute(AContext); });
    BindCommand(a.ActionUpdatePositionPrice, AContext.Window, [AContext] { ActionUpdatePositionPriceExecute(AContext); });

    // "Update Data" runs the price update and is enabled with it.
    QAction *updateData = a.MenuItemUpdateData;
    QAction *updatePrices = a.ActionUpdatePrices;
    updateData->setEnabled(updatePrices->isEnabled());
    QObject::connect(updateData, &QAction::triggered, updatePrices, &QAction::trigger);
    QObject::connect(updatePrices, &QAction::changed, updateData, [updateData, updatePrices] {
        updateData->setEnabled(updatePrices->isEnabled());
    });
}

void WritePortfolioPrices(const TMainContext &AContext, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    const TMainActions &a = *AContext.Actions;
    // The totals follow the new prices also when the write-back stopped part way; they run after
    // the commands are enabled again.
    const auto totals = qScopeGuard([AContext] { RunCommand(AContext.UpdateTotals); });
    TCommandsPaused paused({ a.ActionUpdatePrices, a.ActionUpdatePositionPrice, a.ActionAddPortfolio,
                             a.ActionAddTransaction, a.ActionDeletePosition, a.ActionReports },
                           { a.ActionUpdatePrices, a.ActionAddPortfolio, a.ActionAddTransaction,
                             a.ActionDeletePosition, a.ActionUpdatePositionPrice, a.ActionReports });
    AContext.LowerPages->setCurrentIndex(0);
    WriteQuotesToPositions(*AContext.QuoteBook, PricesOnly, AObserver);
}
