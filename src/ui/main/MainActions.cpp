#include "MainActions.h"
#include "base/ErrorReport.h"
#include "ui/base/Icons.h"
#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>

namespace {

// One command: a caption with its menu accelerator, a hint "Short|Long" giving the tool tip and the
// status-bar text, a shortcut for the common ones, and the image from the bundled set
// (resources/icons), the one set used in every menu and tool bar.
struct TActionRow
{
    QAction *TMainActions::*Member;
    const char *Name;
    const char *Caption;
    const char *Hint;
    const char *Category;
    const char *Shortcut = nullptr;
    const char *IconFile = nullptr;
};

const TActionRow KActions[] = {
    { &TMainActions::FileExit1, "FileExit1", "E&xit", "Exit|Quits the application", "File", "Ctrl+Q", "exit" },
    { &TMainActions::ActionReports, "ActionReports", "&Reports...", "Show Reports dialog", "File", "Ctrl+R", "reports" },
    { &TMainActions::ActionRestoreData, "ActionRestoreData", "Restore from &Backup", "Restore the data file from a backup", "File" },
    { &TMainActions::ActionPreferences, "ActionPreferences", "&Preferences...", "", "Edit", "Ctrl+,", "preferences" },
    { &TMainActions::ActionAddPortfolio, "ActionAddPortfolio", "&Add Portfolio...", "Add a new Portfolio folder", "Portfolio", nullptr,
      "add-portfolio" },
    { &TMainActions::ActionEditPortfolio, "ActionEditPortfolio", "&Edit Portfolio...", "", "Portfolio" },
    { &TMainActions::ActionDeletePortfolio, "ActionDeletePortfolio", "&Delete Portfolio...", "", "Portfolio" },
    { &TMainActions::ActionDetailedCashView, "ActionDetailedCashView", "Detailed &Cash View", "", "Cash" },
    { &TMainActions::ActionAdjustCashBalance, "ActionAdjustCashBalance", "Adjust Cash &balance", "", "Portfolio" },
    { &TMainActions::ActionUpdatePrices, "ActionUpdatePrices", "Update Prices", "Update Prices and Data", "Portfolio", "F5",
      "update-prices" },
    { &TMainActions::ActionRecalculateTotals, "ActionRecalculateTotals", "&Recalculate Totals", "Recalculate portfolio value totals",
      "Portfolio", "F9" },
    { &TMainActions::ActionClearFlags, "ActionClearFlags", "Clear all &Flags", "", "Portfolio" },
    { &TMainActions::ActionAddTransaction, "ActionAddTransaction", "Add &Transaction...", "Add a new transaction", "Position", "Ctrl+T",
      "add-transaction" },
    { &TMainActions::ActionDeletePosition, "ActionDeletePosition", "De&lete Position...", "", "Position", nullptr, "delete-position" },
    { &TMainActions::ActionUpdatePositionPrice, "ActionUpdatePositionPrice", "&Update Price data", "", "Position", "Shift+F5" },
    { &TMainActions::ActionPositionProperties, "ActionPositionProperties", "Position &Properties... ", "", "Position", "Alt+Return" },
    { &TMainActions::ActionDeleteTransaction, "ActionDeleteTransaction", "&Delete Transaction", "", "Position" },
    { &TMainActions::ActionRecalculateTransafctionTotals, "ActionRecalculateTransafctionTotals",
      "&Recalculate Position totals from Transactions", "Recalculate the Position totals from the transactions", "Position" },
    { &TMainActions::ActionExtractTransactionstoSpreadsheet, "ActionExtractTransactionstoSpreadsheet",
      "E&xtract Transactions to Spreadsheet", "", "Position" },
    { &TMainActions::ActionHelp, "ActionHelp", "Help &Wiki...", "", "Help", "F1" },
    { &TMainActions::ActionCheckForUpdates, "ActionCheckForUpdates", "&Check for Updates...", "", "Help" },
    { &TMainActions::ActionAbout, "ActionAbout", "&About...", "", "Help", nullptr, "about" },
    { &TMainActions::ActionPositionURLAdd, "ActionPositionURLAdd", "&Add URL...", "Add a Web URL", "Portfolio", nullptr, "add-url" },
    { &TMainActions::ActionPositionURLEdit, "ActionPositionURLEdit", "&Edit URL...", "Edit Web URL", "Portfolio", nullptr, "edit-url" },
    { &TMainActions::ActionPositionURLDelete, "ActionPositionURLDelete", "&Delete URL", "Delete Web URL", "Portfolio", nullptr, "delete-url" },
    { &TMainActions::ActionPositionURLOpen, "ActionPositionURLOpen", "&Open URL in browser...", "Open Web URL in Browser", "Portfolio",
      nullptr, "open-url" },
    { &TMainActions::ActionPositionUrlCopyToClipboard, "ActionPositionUrlCopyToClipboard", "&Copy URL to Clipboard", "", "Portfolio",
      nullptr, "copy-url" },

    { &TMainActions::MenuItemAddDividendPosition, "MenuItemAddDividendPosition", "Add &Dividend...", "", "Position" },
    { &TMainActions::MenuItemAddDividendCash, "MenuItemAddDividendCash", "Add &Dividend", "", "Cash" },
    { &TMainActions::MenuItemAddDividendPopup, "MenuItemAddDividendPopup", "Add &Dividend", "", "Position" },
    { &TMainActions::MenuItemReceiptPayment, "MenuItemReceiptPayment", "&Receipt Payment", "", "Cash" },
    { &TMainActions::MenuItemDeleteCash, "MenuItemDeleteCash", "De&lete Receipt/Payment", "", "Cash" },
    { &TMainActions::MenuItemRecalculateBalances, "MenuItemRecalculateBalances", "Re-&calculate Balances", "", "Cash" },
    { &TMainActions::MenuItemAddWatchItem, "MenuItemAddWatchItem", "&Add Watch item", "", "Watch List" },
    { &TMainActions::MenuItemDeleteWatchItem, "MenuItemDeleteWatchItem", "&Delete Watch item", "", "Watch List" },
    { &TMainActions::MenuItemUpdateWatchPrices, "MenuItemUpdateWatchPrices", "&Update prices", "", "Watch List" },
    { &TMainActions::MenuItemUpdateData, "MenuItemUpdateData", "&Update Data", "Update Data from Yahoo", "Portfolio" },
};

} // namespace

void CreateMainActions(QObject *AOwner, TMainActions &AActions)
{
    for (const TActionRow &row : KActions) {
        const QString caption = QString::fromUtf8(row.Caption);
        const QString hint = QString::fromUtf8(row.Hint);
        auto *a = new QAction(caption, AOwner);
        a->setObjectName(QLatin1String(row.Name));
        const int bar = hint.indexOf(QLatin1Char('|'));
        a->setToolTip(bar < 0 ? (hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint) : hint.left(bar));
        a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
        a->setProperty("category", QLatin1String(row.Category));
        if (row.Shortcut)
            a->setShortcut(QKeySequence(QLatin1String(row.Shortcut)));
        if (row.IconFile)
            a->setIcon(BundledIcon(QLatin1String(row.IconFile)));
        SetCommandAvailable(a, false);
        AActions.*row.Member = a;
    }
    AActions.FileExit1->setMenuRole(QAction::QuitRole);
    AActions.ActionDetailedCashView->setCheckable(true);
    AActions.ActionDetailedCashView->setChecked(true);
}

void SetCommandAvailable(QAction *ACommand, bool AAvailable)
{
    ACommand->setProperty("available", AAvailable);
    ACommand->setEnabled(AAvailable);
}

void EnableCommand(QAction *ACommand, bool AEnabled)
{
    ACommand->setEnabled(AEnabled && ACommand->property("available").toBool());
}

void BindCommand(QAction *ACommand, QObject *AContext, const std::function<void()> &AHandler)
{
    QObject::connect(ACommand, &QAction::triggered, AContext, [AHandler] { RunCommand(AHandler); });
    SetCommandAvailable(ACommand, true);
}

void BindMenuItem(QAction *&AItem, QAction *ACommand)
{
    for (QObject *o : AItem->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            menu->insertAction(AItem, ACommand);
            menu->removeAction(AItem);
        }
    AItem->deleteLater();
    AItem = ACommand;
}

TCommandsPaused::TCommandsPaused(const QList<QAction *> &APaused) : TCommandsPaused(APaused, APaused) {}

TCommandsPaused::TCommandsPaused(const QList<QAction *> &APaused, const QList<QAction *> &AResumed)
    : FResumed(AResumed)
{
    for (QAction *a : APaused)
        a->setEnabled(false);
}

TCommandsPaused::~TCommandsPaused()
{
    for (QAction *a : FResumed)
        EnableCommand(a, true);
}
