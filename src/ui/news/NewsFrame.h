#pragma once
#include "options/NewsSites.h"
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QWebEngineView;

// The news browser: one tab per stored news site, each with its own web view, made the first time
// its tab is seen and kept (with its history) while the site stays in the list.
class TFrameNews : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameNews(QWidget *AParent = nullptr);

    QToolBar *ToolBarNews;
    QAction *ActionNewsBack;
    QAction *ActionNewsForward;
    QAction *ActionNewsReload;
    QAction *ActionNewsHome;
    QAction *ActionNewsStop;
    QLineEdit *EditNewsURL;
    QTabBar *TabSetNews;
    QStackedWidget *PanelNewsViews;

    // Shows the options dialog on its news links page (it stores the default sites when none are).
    std::function<void()> OnShowNewsLinksOptions;

    // Run once after the frame is made: the tabs, and the first site when the frame is seen.
    void InitialiseFrame();
    // The tabs follow the stored sites again (after the options dialog changed them).
    void ReloadTabs();
    // Stops loading in every view (the News tab is being left).
    void StopLoading();

    // The selected tab's view; null until that tab has been seen.
    QWebEngineView *WebBrowserNews() const;
    int ViewCount() const { return FViews.size(); }

    void ActionNewsHomeExecute();
    void OpenAddress(const QString &AText);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    struct TNewsView
    {
        QWebEngineView *View = nullptr;
        QString Address;   // the stored address the view was made for
    };

    void FillTabs();
    void TabSetNewsChange(int AIndex);
    void ShowSelectedTab();
    QWebEngineView *CreateView(const TNewsSite &ASite);
    void ViewUrlChanged(QWebEngineView *AView);
    void UpdateActions();

    QList<TNewsSite> FSites;              // one per tab, in tab order
    QHash<QString, TNewsView> FViews;     // by site name
    QPointer<QWebEngineView> FShown;      // the view on screen
};
