#pragma once
#include "reports/SpreadsheetExports.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

// The progress window of a long export: it appears when the work takes more than half a second,
// the program stays responsive meanwhile, and its Cancel button stops the export (nothing is
// written then). A wait cursor shows while the window lives.
class TExportProgressWindow : public TExportProgress
{
public:
    TExportProgressWindow(QWidget *AParent, const QString &ALabel);
    ~TExportProgressWindow() override;
    TExportProgressWindow(const TExportProgressWindow &) = delete;
    TExportProgressWindow &operator=(const TExportProgressWindow &) = delete;

    void Progress(int ADone, int ATotal) override;
    QProgressDialog *Dialog() const { return FDialog; }

private:
    QPointer<QProgressDialog> FDialog;
    QElapsedTimer FSinceUpdate;
};
