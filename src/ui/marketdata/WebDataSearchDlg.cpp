#include "WebDataSearchDlg.h"
#include "ui/marketdata/QuotePageText.h"
#include "ui/base/UiHelpers.h"
#include "base/ErrorReport.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QWebEngineView>

TFormWebDataSearch::TFormWebDataSearch(QWidget *AParent) : TFormWebDataBase(AParent)
{
    setObjectName(QStringLiteral("FormWebDataSearch"));
    setWindowTitle(QStringLiteral("Search on the Internet"));
    ButtonOK = new QPushButton(QStringLiteral("OK"), PanelBottom);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Enter takes the page once OK has the focus; in the address box Enter loads the address.
    ButtonOK->setAutoDefault(true);
    FButtons->insertWidget(FButtons->indexOf(ButtonCancel), ButtonOK);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonOKClick(); }); });
    connect(WebBrowserStocks, &QWebEngineView::loadFinished, this,
            [this] { RunCommand([this] { WebBrowserStocksDocumentComplete(); }); });
}

bool TFormWebDataSearch::Execute(const QString &AURL)
{
    // Asked from another modal dialog, the search belongs to that one while it shows: made before
    // that dialog opened, its window would otherwise stay blocked by it and take no input.
    QWidget *const owner = parentWidget();
    QWidget *const asking = QApplication::activeModalWidget();
    if (asking && asking != this && asking != owner)
        setParent(asking, windowFlags());
    const auto restoreOwner = qScopeGuard([this, owner] {
        if (parentWidget() != owner)
            setParent(owner, windowFlags());
    });
    EditURL->setText(AURL);
    return ModalResultOf(exec()) == mrOk;
}

void TFormWebDataSearch::FormShow()
{
    TFormWebDataBase::FormShow();
    FPageBody.clear();
    FPageAddress.clear();
    ButtonOK->setEnabled(false);
    EditURLKeyDown();
}

void TFormWebDataSearch::WebBrowserStocksDocumentComplete()
{
    // A page that failed to load still counts: its address names the symbol.
    if (!isVisible() || ButtonOK->isEnabled() || FValidURL.isEmpty())
        return;
    if (EditURL->text().trimmed().startsWith(FValidURL)) {
        ButtonOK->setEnabled(true);
        ButtonOK->setFocus();
    }
}

void TFormWebDataSearch::ButtonOKClick()
{
    ButtonOK->setEnabled(false);
    FPageAddress = WebBrowserStocks->url().isEmpty() ? EditURL->text().trimmed() : WebBrowserStocks->url().toString();
    FPageBody = QuotePageBody(WebBrowserStocks);
    // Reading the page lets events through: the dialog may have been cancelled meanwhile.
    if (isVisible())
        accept();
}

void TFormWebDataSearch::FormClose()
{
    TFormWebDataBase::FormClose();
    WebBrowserStocks->stop();
}
