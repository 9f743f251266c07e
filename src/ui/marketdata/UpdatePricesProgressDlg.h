#pragma once
#include "marketdata/QuoteGrabberBase.h"
#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Progress of an update run: a bar, the run's log and a Stop button. Shown without blocking;
// closing it only hides it.
class TFormUpdatePricesProgressDlg : public QDialog, public TPricesProgress
{
    Q_OBJECT
public:
    explicit TFormUpdatePricesProgressDlg(QWidget *AParent = nullptr);

    QWidget *PanelTop;
    QProgressBar *ProgressBarQuotes;
    QPlainTextEdit *MemoProgress;
    QWidget *PanelBottom;
    QCheckBox *CheckBoxCloseWhenFinished;
    QLabel *LabelSummary;
    QPushButton *ButtonClose;

    void StartRun(int ACount) override;
    void AddLogLine(const QString &ALine) override;
    void StepIt() override;
    bool Aborted() const override { return FAborted; }
    void FinishRun() override;
    // The counts go to the bottom line; a run with failures keeps the window open at its end.
    void RunSummary(const TPriceRunSummary &ASummary) override;

    void FormShow();
    void ButtonCloseClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FAborted = false;
    bool FRunFailed = false;
};
