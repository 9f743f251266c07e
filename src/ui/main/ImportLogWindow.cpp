#include "ImportLogWindow.h"
#include "ui/base/UiHelpers.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include <QCoreApplication>
#include <QPlainTextEdit>

TImportLogDialog::TImportLogDialog()
    : FDialog(new TFormUpdatePricesProgressDlg(MainFormWidget()))
{
    FDialog->setObjectName(QStringLiteral("FormImportLog"));
    FDialog->PanelTop->hide();
    FDialog->PanelBottom->hide();
    FDialog->MemoProgress->clear();
    FDialog->show();
}

TImportLogDialog::~TImportLogDialog()
{
    delete FDialog;
}

void TImportLogDialog::AddLine(const QString &ALine)
{
    FDialog->AddLogLine(ALine);
    // Shown as it grows, without taking user input before the import ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InstallImportLogWindow()
{
    SetImportLogWindowFactory([] { return std::make_unique<TImportLogDialog>(); });
}
