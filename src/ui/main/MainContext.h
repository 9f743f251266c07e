#pragma once
#include <QString>
#include <functional>

class QTabWidget;
class QWidget;
class TDataModulePortfolo;
class TFormAddURL;
class TQuoteGrabberBase;
class TTargetCrossings;
struct TMainActions;

// What the main window lends its command groups. A group binds its handlers to the commands it
// owns and reaches the window only through these members, never the window itself.
struct TMainContext
{
    QWidget *Window = nullptr;                   // owner of the groups' dialogs
    TMainActions *Actions = nullptr;             // every command and menu item of the window
    TDataModulePortfolo *DataModule = nullptr;
    TQuoteGrabberBase *QuoteBook = nullptr;      // the positions' quote book
    TQuoteGrabberBase *WatchListBook = nullptr;  // the watch list's quote book
    QTabWidget *LowerPages = nullptr;            // Summary, Information, ... under the positions grid
    std::function<void()> UpdateTotals;          // the totals pass, footer included
    std::function<QString()> LocalCurrencyCode;
    std::function<void()> ReloadData;            // after the database file changed: reopen, refill the books, totals
    std::function<void(const QString &)> ShowStatus;   // a line in the status bar
    TFormAddURL *LinkDialog = nullptr;           // the one add/edit dialog of research links
    std::function<void(const TTargetCrossings &)> TargetsReached;   // after a price write: the notice and the status bar
    std::function<void()> ViewsChanged;          // after the options dialog: the views follow it (figures, news sites)
    std::function<void(const QString &)> ShowHelpPage;   // the help window on a page, without blocking
};
