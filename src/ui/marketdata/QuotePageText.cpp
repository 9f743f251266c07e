/*
 * Reads the HTML of a web view's body by running a script in its page and waiting in a local event
 * loop for the asynchronous answer. GetQuotePageText hands that body to
 * TQuoteGrabberBase::SplitQuotePageText. The wait ends on the answer, after ten seconds, or when
 * the shared work state asks to stop, whichever comes first.
 */
#include "QuotePageText.h"
#include "base/WorkInProgress.h"
#include "marketdata/QuoteGrabberBase.h"
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

QString QuotePageBody(QWebEngineView *AWebView)
{
    if (!AWebView || !AWebView->page())
        return QString();
    AWebView->stop();

    // The page answers asynchronously; wait for it with the event loop running, but not for ever.
    QVariant body;
    bool answered = false;
    QEventLoop loop;
    // A late answer, arriving after this function has returned and the loop is gone, finds the
    // guard null and touches neither the body nor the flag.
    QPointer<QEventLoop> guard(&loop);
    AWebView->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                                    [&body, &answered, guard](const QVariant &AResult) {
                                        if (!guard)
                                            return;
                                        body = AResult;
                                        answered = true;
                                        guard->quit();
                                    });
    // The timer is parented to the loop, so it goes with it and cannot fire into a later call.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(&WorkState(), &TWorkState::StopRequestedSignal, &loop, &QEventLoop::quit);
    // A stop already requested before the call means no wait at all.
    if (!answered && !WorkState().StopRequested()) {
        const TWaitScope waiting;
        loop.exec();
    }
    // A timeout, a stop, a page without document.body (null) or a result that is not a string all
    // give an empty string.
    if (!answered || body.isNull() || !body.canConvert<QString>())
        return QString();
    return body.toString();
}

void GetQuotePageText(QWebEngineView *AWebView, QString &AHead, QString &ATail)
{
    AHead.clear();
    ATail.clear();
    const QString body = QuotePageBody(AWebView);
    // An empty body leaves both head and tail cleared.
    if (!body.isEmpty())
        TQuoteGrabberBase::SplitQuotePageText(body, AHead, ATail);
}
