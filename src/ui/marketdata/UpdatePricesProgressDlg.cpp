/*
 * A modeless progress window that implements TPricesProgress for a price update run. StartRun
 * resets the bar, log and summary and shows the window; StepIt and AddLogLine follow each quote.
 * RunSummary records whether any quote failed, and FinishRun then either closes the window or
 * leaves it open with a Close button. The button's caption also holds the state: while it reads
 * Stop, a click asks before setting the flag Aborted() reports, and once it reads Close, a click
 * just closes.
 */
#include "UpdatePricesProgressDlg.h"
#include "base/MessageService.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// ButtonCloseClick compares the button text with these captions to tell a running run from a
// finished one.
const QString CaptionStop = QStringLiteral("Stop");
const QString CaptionClose = QStringLiteral("Close");
}

TFormUpdatePricesProgressDlg::TFormUpdatePricesProgressDlg(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormUpdatePricesProgressDlg"));
    setWindowTitle(QStringLiteral("Update Prices Progress"));
    setModal(false);
    resize(460, 320);

    auto *label = new QLabel(QStringLiteral("Update Prices progress"));
    ProgressBarQuotes = new QProgressBar(this);
    ProgressBarQuotes->setObjectName(QStringLiteral("ProgressBarQuotes"));
    // A 0..0 range shows a busy indicator until StartRun sets a real range.
    ProgressBarQuotes->setRange(0, 0);
    ProgressBarQuotes->setValue(0);
    MemoProgress = new QPlainTextEdit(this);
    MemoProgress->setObjectName(QStringLiteral("MemoProgress"));
    MemoProgress->setReadOnly(true);
    MemoProgress->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoProgress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CheckBoxCloseWhenFinished = new QCheckBox(QStringLiteral("Close when finished"), this);
    CheckBoxCloseWhenFinished->setObjectName(QStringLiteral("CheckBoxCloseWhenFinished"));
    // Checked by default, so a run without failures closes the window at its end.
    CheckBoxCloseWhenFinished->setChecked(true);
    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    ButtonClose = new QPushButton(CaptionStop, this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Not auto-default, so Enter pressed in the window does not press Stop.
    ButtonClose->setAutoDefault(false);

    // The panels can be hidden where the window only shows a log.
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(label);
    top->addWidget(ProgressBarQuotes, 1);
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(CheckBoxCloseWhenFinished);
    bottom->addStretch(1);
    bottom->addWidget(LabelSummary);
    bottom->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PanelTop);
    layout->addWidget(MemoProgress, 1);
    layout->addWidget(PanelBottom);

    connect(ButtonClose, &QPushButton::clicked, this, &TFormUpdatePricesProgressDlg::ButtonCloseClick);
}

void TFormUpdatePricesProgressDlg::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Only a show requested by the program resets the caption and the abort flag. A spontaneous
    // show from the window system leaves the state of a run alone.
    if (!AEvent->spontaneous())
        FormShow();
}

void TFormUpdatePricesProgressDlg::FormShow()
{
    ButtonClose->setText(CaptionStop);
    FAborted = false;
}

void TFormUpdatePricesProgressDlg::StartRun(int ACount)
{
    // A bar whose range is empty turns into a busy indicator; an empty book shows an empty bar.
    ProgressBarQuotes->setRange(0, qMax(ACount, 1));
    ProgressBarQuotes->setValue(0);
    MemoProgress->clear();
    LabelSummary->clear();
    // Cleared so that failures in the previous run do not keep this run's window open.
    FRunFailed = false;
    // An open window keeps its state: only a hidden one is reset by showing it.
    if (!isVisible())
        show();
}

void TFormUpdatePricesProgressDlg::AddLogLine(const QString &ALine)
{
    MemoProgress->appendPlainText(ALine);
}

void TFormUpdatePricesProgressDlg::StepIt()
{
    // Capped at the maximum, so more steps than the count given to StartRun leave the bar full
    // instead of going past it.
    if (ProgressBarQuotes->value() < ProgressBarQuotes->maximum())
        ProgressBarQuotes->setValue(ProgressBarQuotes->value() + 1);
}

void TFormUpdatePricesProgressDlg::RunSummary(const TPriceRunSummary &ASummary)
{
    // A single failed quote makes the whole run count as failed.
    FRunFailed = ASummary.Failed > 0;
    LabelSummary->setText(ASummary.CountsText());
    QPalette palette = LabelSummary->palette();
    // Red marks failures. Otherwise the dialog's own text colour is used, which also takes away a
    // red left by an earlier failed run.
    palette.setColor(QPalette::WindowText, FRunFailed ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    LabelSummary->setPalette(palette);
}

void TFormUpdatePricesProgressDlg::FinishRun()
{
    // The reasons of failed quotes are read before the window goes.
    if (CheckBoxCloseWhenFinished->isChecked() && !FRunFailed) {
        close();
        return;
    }
    ButtonClose->setText(CaptionClose);
    if (FRunFailed) {
        // The summary at the end in view, read from the start of its lines.
        MemoProgress->moveCursor(QTextCursor::End);
        MemoProgress->moveCursor(QTextCursor::StartOfBlock);
        // The log does not wrap, so it is scrolled back to its left edge.
        MemoProgress->horizontalScrollBar()->setValue(0);
        raise();
    }
}

void TFormUpdatePricesProgressDlg::ButtonCloseClick()
{
    if (ButtonClose->text() == CaptionClose) {
        close();
        return;
    }
    // Only Yes aborts; the run reads the flag through Aborted(). No keeps the run going and the
    // window open.
    if (Messages().MessageDlg(QStringLiteral("Stop updating prices?"), TMsgDlgType::Information, mbYes | mbNo) == mrYes) {
        FAborted = true;
        close();
    }
}
