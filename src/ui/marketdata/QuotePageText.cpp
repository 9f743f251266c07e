#include "QuotePageText.h"
#include "base/WorkInProgress.h"
#include "marketdata/QuoteGrabberBase.h"
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

void GetQuotePageText(QWebEngineView *AWebView, QString &AHead, QString &ATail)
{
    AHead.clear();
    ATail.clear();
    if (!AWebView || !AWebView->page())
        return;
    AWebView->stop();

    // The page answers asynchronously; wait for it with the event loop running, but not for ever.
    QVariant body;
    bool answered = false;
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    AWebView->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                                    [&body, &answered, guard](const QVariant &AResult) {
                                        if (!guard)
                                            return;
                                        body = AResult;
                                        answered = true;
                                        guard->quit();
                                    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(&WorkState(), &TWorkState::StopRequestedSignal, &loop, &QEventLoop::quit);
    if (!answered && !WorkState().StopRequested()) {
        const TWaitScope waiting;
        loop.exec();
    }
    if (!answered || body.isNull() || !body.canConvert<QString>())
        return;
    TQuoteGrabberBase::SplitQuotePageText(body.toString(), AHead, ATail);
}
