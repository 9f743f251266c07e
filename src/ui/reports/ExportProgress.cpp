#include "ExportProgress.h"
#include "base/Errors.h"
#include <QApplication>

TExportProgressWindow::TExportProgressWindow(QWidget *AParent, const QString &ALabel)
    : FDialog(new QProgressDialog(ALabel, QStringLiteral("Cancel"), 0, 0, AParent))
{
    FDialog->setObjectName(QStringLiteral("ProgressDialogExport"));
    FDialog->setWindowTitle(QStringLiteral("Export to Spreadsheet"));
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setMinimumDuration(500);
    FDialog->setAutoReset(false);
    FDialog->setAutoClose(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSinceUpdate.start();
}

TExportProgressWindow::~TExportProgressWindow()
{
    QApplication::restoreOverrideCursor();
    delete FDialog;
}

void TExportProgressWindow::Progress(int ADone, int ATotal)
{
    // Events are let through a few times a second; more would slow a large export down.
    if (FDialog && (ADone == 0 || ADone >= ATotal || FSinceUpdate.elapsed() >= 50)) {
        FSinceUpdate.restart();
        FDialog->setMaximum(ATotal);
        FDialog->setValue(ADone);
        QApplication::processEvents();
    }
    if (!FDialog || FDialog->wasCanceled())
        throw EAbort();
}
