#include "WebViews.h"
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
class TQuietWebPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};
} // namespace

QWebEngineView *MakeWebView(const QString &AName, QWidget *AParent)
{
    auto *view = new QWebEngineView(AParent);
    view->setObjectName(AName);
    view->setPage(new TQuietWebPage(view));
    return view;
}
