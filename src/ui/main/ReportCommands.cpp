/*
 * Creates one reports dialog, parented to the main window, and binds "Reports..." and the
 * transactions extract. It returns a function that opens the dialog on a given page.
 */
#include "ReportCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "reports/SpreadsheetExports.h"
#include "store/DataModule.h"
#include "ui/base/UiHelpers.h"
#include "ui/reports/ReportsDlg.h"
#include <QPointer>

std::function<void(int)> BindReportCommands(const TMainContext &AContext)
{
    // One export dialog for the whole run: it keeps its choices and the save dialog's folder.
    QPointer<TFormReports> reports = new TFormReports(*AContext.DataModule, AContext.Window);
    // The guarded pointer is captured by value, so calls made after the dialog is destroyed do
    // nothing instead of using a dangling pointer.
    const std::function<void(int)> showReports = [reports](int APage) {
        if (reports)
            reports->ShowOnPage(APage);
    };
    BindCommand(AContext.Actions->ActionReports, AContext.Window,
                [showReports] { showReports(TFormReports::pgPositions); });
    BindCommand(AContext.Actions->ActionExtractTransactionstoSpreadsheet, AContext.Window, [AContext] {
        const QString written = ExtractTransactionsToSpreadsheet(*AContext.DataModule, DataFolder);
        // An empty path means nothing was written, so there is nothing to open.
        if (!written.isEmpty())
            OpenURL(written);
    });
    return showReports;
}
