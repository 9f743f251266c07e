#pragma once
#include "store/DataImport.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include <QPointer>

// The import's log window: a fresh progress dialog with its top and bottom panels hidden.
class TImportLogDialog : public TImportLogWindow
{
public:
    TImportLogDialog();
    ~TImportLogDialog() override;
    void AddLine(const QString &ALine) override;

    TFormUpdatePricesProgressDlg *Dialog() const { return FDialog; }

private:
    QPointer<TFormUpdatePricesProgressDlg> FDialog;
};

// Makes the import show its log in such a window.
void InstallImportLogWindow();
