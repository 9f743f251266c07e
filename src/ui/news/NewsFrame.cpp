/*
 * Shows news sites in tabs, each with its own web view in a stacked panel, plus a shared tool bar
 * and address box that act on the view on screen (FShown). FillTabs builds the tabs from the
 * stored sites. ActionNewsHomeExecute makes a tab's view the first time the tab is seen while the
 * frame is visible, and the view stays in FViews under the site's name. ReloadTabs keeps the views
 * of sites that remain and deletes the rest. Each view's load signals keep a loading flag and
 * UpdateActions in step, so Back, Forward, Reload and Stop follow the shown view.
 */
#include "NewsFrame.h"
#include "ui/base/Icons.h"
#include "ui/base/WebViews.h"
#include "base/ErrorReport.h"
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

// Name of the dynamic property each view carries: true from OpenAddress or loadStarted until
// loadFinished.
const char *const KLoading = "NewsLoading";

bool IsLoading(const QWebEngineView *AView)
{
    // A null view counts as not loading.
    return AView && AView->property(KLoading).toBool();
}

// True when the view shows (or is loading) AAddress, whatever a trailing slash or a redirect did.
bool ShowsAddress(QWebEngineView *AView, const QString &AAddress)
{
    const QUrl wanted(AAddress);
    const auto same = [&](const QUrl &AUrl) { return AUrl.matches(wanted, QUrl::StripTrailingSlash); };
    // The history item's original URL covers a redirect, after which url() has moved to the
    // target; StripTrailingSlash makes "x/" and "x" equal.
    return same(AView->url()) || same(AView->history()->currentItem().originalUrl());
}

// Tabs 32 high, in the style's own look.
class TTabSet : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int AIndex) const override
    {
        QSize size = QTabBar::tabSizeHint(AIndex);
        // A taller style height is kept; only shorter tabs grow to 32.
        size.setHeight(qMax(size.height(), 32));
        return size;
    }
};

// The program's own images, never the desktop theme's, so the frame matches the other tool bars.
QIcon NewsIcon(const char *, const char *AFile)
{
    // The theme name is ignored; only the bundled file name is used.
    return BundledIcon(QLatin1String(AFile));
}

} // namespace

TFrameNews::TFrameNews(QWidget *AParent) : QWidget(AParent)
{
    // Registers the compiled-in resource file named resources before the bundled icons below are
    // looked up.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("FrameNews"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelNewsTop"));
    panel->setFixedHeight(41);
    auto *top = new QHBoxLayout(panel);
    top->setContentsMargins(0, 0, 4, 0);
    ToolBarNews = new QToolBar(panel);
    ToolBarNews->setObjectName(QStringLiteral("ToolBarNews"));
    ToolBarNews->setIconSize(QSize(32, 32));
    ToolBarNews->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each action is parented to the frame, shows its caption as its tooltip, and is added to the
    // tool bar in call order, which is the order of the buttons.
    const auto action = [this](const char *AName, const char *ACaption, const char *ATheme, const char *AFile) {
        auto *a = new QAction(NewsIcon(ATheme, AFile), QLatin1String(ACaption), this);
        a->setObjectName(QLatin1String(AName));
        a->setToolTip(QLatin1String(ACaption));
        ToolBarNews->addAction(a);
        return a;
    };
    ActionNewsBack = action("ActionNewsBack", "Back", "go-previous", "news-back");
    ActionNewsForward = action("ActionNewsForward", "Forward", "go-next", "news-forward");
    ActionNewsReload = action("ActionNewsReload", "Reload", "view-refresh", "news-reload");
    ActionNewsHome = action("ActionNewsHome", "Home", "go-home", "news-home");
    ActionNewsStop = action("ActionNewsStop", "Stop", "process-stop", "news-stop");
    top->addWidget(ToolBarNews);

    EditNewsURL = new QLineEdit(panel);
    EditNewsURL->setObjectName(QStringLiteral("EditNewsURL"));
    QFont big = EditNewsURL->font();
    big.setPixelSize(16);
    EditNewsURL->setFont(big);
    top->addWidget(EditNewsURL, 1);
    layout->addWidget(panel);

    TabSetNews = new TTabSet(this);
    TabSetNews->setObjectName(QStringLiteral("TabSetNews"));
    TabSetNews->setShape(QTabBar::RoundedNorth);
    TabSetNews->setFont(big);
    TabSetNews->setExpanding(false);
    layout->addWidget(TabSetNews);

    PanelNewsViews = new QStackedWidget(this);
    PanelNewsViews->setObjectName(QStringLiteral("PanelNewsViews"));
    layout->addWidget(PanelNewsViews, 1);

    // These four act only on the view on screen; with none shown they do nothing.
    connect(ActionNewsBack, &QAction::triggered, this, [this] { if (FShown) FShown->back(); });
    connect(ActionNewsForward, &QAction::triggered, this, [this] { if (FShown) FShown->forward(); });
    connect(ActionNewsReload, &QAction::triggered, this, [this] { if (FShown) FShown->reload(); });
    connect(ActionNewsStop, &QAction::triggered, this, [this] { if (FShown) FShown->stop(); });
    connect(ActionNewsHome, &QAction::triggered, this, [this] { RunCommand([this] { ActionNewsHomeExecute(); }); });
    // The text is opened as typed; OpenAddress ignores empty text and does nothing while no view
    // is shown.
    connect(EditNewsURL, &QLineEdit::returnPressed, this, [this] { OpenAddress(EditNewsURL->text()); });
    connect(TabSetNews, &QTabBar::currentChanged, this, [this](int AIndex) {
        RunCommand([this, AIndex] { TabSetNewsChange(AIndex); });
    });
    // No view is shown and no tab exists yet, so every action starts disabled.
    UpdateActions();
}

void TFrameNews::InitialiseFrame()
{
    FillTabs();
    // With no stored sites the options dialog is offered once and the tabs are read again; if the
    // list is still empty, the frame stays without tabs.
    if (FSites.isEmpty() && OnShowNewsLinksOptions) {
        OnShowNewsLinksOptions();
        FillTabs();
    }
    TabSetNews->update();
    if (TabSetNews->count() > 0) {
        if (TabSetNews->currentIndex() < 0)
            TabSetNews->setCurrentIndex(0);
        // While the frame is hidden this only fills in the address box; showEvent later makes the
        // view.
        ActionNewsHomeExecute();
    }
    UpdateActions();
}

void TFrameNews::FillTabs()
{
    // The selected tab is remembered by name, because indexes shift when sites are added or
    // removed.
    const QString selected = TabSetNews->currentIndex() >= 0 ? TabSetNews->tabText(TabSetNews->currentIndex()) : QString();
    FSites = ReadNewsSites();
    // Blocked until the function returns, so removing, adding and reselecting tabs never reaches
    // TabSetNewsChange; callers show the tab themselves.
    const QSignalBlocker quiet(TabSetNews);
    while (TabSetNews->count() > 0)
        TabSetNews->removeTab(TabSetNews->count() - 1);
    int current = -1;
    for (const TNewsSite &site : std::as_const(FSites)) {
        const int index = TabSetNews->addTab(site.Name);
        if (site.Name == selected)
            current = index;
    }
    // Example: tabs A, B and C with B selected, then a new list of A and C. B is not found, so A
    // (index 0) is selected. An empty list selects nothing (-1).
    TabSetNews->setCurrentIndex(current >= 0 ? current : (FSites.isEmpty() ? -1 : 0));
}

void TFrameNews::ReloadTabs()
{
    // The old name and address pairs of the existing views are what KeptNewsViews matches against
    // the new sites.
    QList<TNewsSite> old;
    for (auto it = FViews.cbegin(); it != FViews.cend(); ++it)
        old.append({ it.key(), it->Address });
    FillTabs();

    const QHash<QString, QString> kept = KeptNewsViews(old, FSites);
    QHash<QString, TNewsView> views;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        views.insert(it.key(), FViews.take(it.value()));
    for (const TNewsView &gone : std::as_const(FViews))
        delete gone.View;
    FViews = views;
    TabSetNews->update();
    ShowSelectedTab();
}

void TFrameNews::StopLoading()
{
    for (const TNewsView &v : std::as_const(FViews))
        v.View->stop();
}

QWebEngineView *TFrameNews::WebBrowserNews() const
{
    const int index = TabSetNews->currentIndex();
    if (index < 0 || index >= FSites.size())
        return nullptr;
    // A tab whose view has not been made yet gives a default entry, so the result is null.
    return FViews.value(FSites[index].Name).View;
}

void TFrameNews::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Runs on every showing, because a view can only be made while the frame is visible.
    RunCommand([this] { ShowSelectedTab(); });
}

void TFrameNews::TabSetNewsChange(int)
{
    // The view being left stops loading before the new tab shows. The index argument is unused;
    // the current index is read instead.
    if (FShown)
        FShown->stop();
    ShowSelectedTab();
}

// A tab seen for the first time gets its view and opens its site; a tab seen before shows its view
// where the user left it.
void TFrameNews::ShowSelectedTab()
{
    // While the frame is hidden nothing changes; showEvent calls this again.
    if (!isVisible())
        return;
    QWebEngineView *view = WebBrowserNews();
    if (!view && TabSetNews->currentIndex() >= 0) {
        // Home makes the view and opens its site.
        ActionNewsHomeExecute();
        return;
    }
    // With no tab selected, FShown becomes null and the actions disable.
    FShown = view;
    if (view) {
        PanelNewsViews->setCurrentWidget(view);
        EditNewsURL->setText(view->url().toString());
    }
    UpdateActions();
}

void TFrameNews::ActionNewsHomeExecute()
{
    const int index = TabSetNews->currentIndex();
    if (index < 0 || index >= FSites.size())
        return;
    // The view is made when the tab is seen; until then Home only fills in the address.
    const QString home = NewsSiteUrlOf(FSites[index].Name);
    QWebEngineView *view = WebBrowserNews();
    // Any load in progress is stopped before the home address is shown.
    if (view)
        view->stop();
    EditNewsURL->setText(home);
    if (!isVisible())
        return;
    if (!view)
        view = CreateView(FSites[index]);
    FShown = view;
    PanelNewsViews->setCurrentWidget(view);
    // A view already on the home page, even after a redirect, is not loaded again.
    if (!ShowsAddress(view, home))
        OpenAddress(home);
    UpdateActions();
}

void TFrameNews::OpenAddress(const QString &AText)
{
    if (AText.isEmpty() || !FShown)
        return;
    // Set before load, so Stop is enabled at once without waiting for loadStarted.
    FShown->setProperty(KLoading, true);
    ActionNewsStop->setEnabled(true);
    // The text is parsed as it stands, so an address without a scheme is not completed.
    FShown->load(QUrl(AText));
}

QWebEngineView *TFrameNews::CreateView(const TNewsSite &ASite)
{
    QWebEngineView *view = MakeWebView(QStringLiteral("WebBrowserNews"), PanelNewsViews);
    PanelNewsViews->addWidget(view);
    // The stored address recorded here is what ReloadTabs compares with the new site list.
    FViews.insert(ASite.Name, { view, ASite.Address });
    connect(view, &QWebEngineView::loadStarted, this, [this, view] {
        view->setProperty(KLoading, true);
        UpdateActions();
    });
    connect(view, &QWebEngineView::loadFinished, this, [this, view] {
        view->setProperty(KLoading, false);
        UpdateActions();
    });
    connect(view, &QWebEngineView::urlChanged, this, [this, view] { ViewUrlChanged(view); });
    return view;
}

void TFrameNews::ViewUrlChanged(QWebEngineView *AView)
{
    // The address box follows the page on screen.
    if (AView == FShown)
        EditNewsURL->setText(AView->url().toString());
    // Refreshed for any view, since the actions read only the shown one.
    UpdateActions();
}

void TFrameNews::UpdateActions()
{
    QWebEngineView *view = FShown;
    // Back and Forward follow the shown view's history; Reload needs only a shown view, Home needs
    // a tab, and Stop needs the loading flag.
    ActionNewsBack->setEnabled(view && view->history()->canGoBack());
    ActionNewsForward->setEnabled(view && view->history()->canGoForward());
    ActionNewsReload->setEnabled(view != nullptr);
    ActionNewsHome->setEnabled(TabSetNews->count() > 0);
    ActionNewsStop->setEnabled(IsLoading(view));
}
