#pragma once
#include <QList>
#include <functional>

class QAction;
class QObject;

// The main window's commands, and the menu items that stand in for a view's commands until the
// view exists; each member's name is its object name. CreateMainActions makes them all from one
// table, disabled: a command becomes available when a command group binds a handler to it, so a
// part that is not built yet shows as a disabled command.
struct TMainActions
{
    QAction *FileExit1 = nullptr;
    QAction *ActionReports = nullptr;
    QAction *ActionRestoreData = nullptr;
    QAction *ActionPreferences = nullptr;
    QAction *ActionAddPortfolio = nullptr;
    QAction *ActionEditPortfolio = nullptr;
    QAction *ActionDeletePortfolio = nullptr;
    QAction *ActionDetailedCashView = nullptr;
    QAction *ActionAdjustCashBalance = nullptr;
    QAction *ActionUpdatePrices = nullptr;
    QAction *ActionRecalculateTotals = nullptr;
    QAction *ActionClearFlags = nullptr;
    QAction *ActionAddTransaction = nullptr;
    QAction *ActionDeletePosition = nullptr;
    QAction *ActionUpdatePositionPrice = nullptr;
    QAction *ActionPositionProperties = nullptr;
    QAction *ActionDeleteTransaction = nullptr;
    QAction *ActionRecalculateTransafctionTotals = nullptr;
    QAction *ActionExtractTransactionstoSpreadsheet = nullptr;
    QAction *ActionHelp = nullptr;
    QAction *ActionCheckForUpdates = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionPositionURLAdd = nullptr;
    QAction *ActionPositionURLEdit = nullptr;
    QAction *ActionPositionURLDelete = nullptr;
    QAction *ActionPositionURLOpen = nullptr;
    QAction *ActionPositionUrlCopyToClipboard = nullptr;

    // Stand-ins, replaced by the view's own commands through BindMenuItem.
    QAction *MenuItemAddDividendPosition = nullptr;
    QAction *MenuItemAddDividendCash = nullptr;
    QAction *MenuItemAddDividendPopup = nullptr;
    QAction *MenuItemReceiptPayment = nullptr;
    QAction *MenuItemDeleteCash = nullptr;
    QAction *MenuItemRecalculateBalances = nullptr;
    QAction *MenuItemAddWatchItem = nullptr;
    QAction *MenuItemDeleteWatchItem = nullptr;
    QAction *MenuItemUpdateWatchPrices = nullptr;
    // Runs the price update (bound with the price commands).
    QAction *MenuItemUpdateData = nullptr;
};

// Makes every command of AActions, owned by AOwner, with caption, hints, category, key and tool-bar
// image from the table in MainActions.cpp.
void CreateMainActions(QObject *AOwner, TMainActions &AActions);

// A command is available once its part is built; only an available command is ever enabled.
void SetCommandAvailable(QAction *ACommand, bool AAvailable);
// Enables or disables a command; it stays disabled while not available.
void EnableCommand(QAction *ACommand, bool AEnabled);
// Runs AHandler through the application-wide error report whenever ACommand is triggered, and makes
// the command available. AContext ends the binding when destroyed.
void BindCommand(QAction *ACommand, QObject *AContext, const std::function<void()> &AHandler);
// Puts ACommand into every menu in place of the stand-in AItem, which is dropped; AItem then names
// ACommand.
void BindMenuItem(QAction *&AItem, QAction *ACommand);

// Disables commands that would interfere with a running operation and enables the available ones
// of AResumed (by default the same) at the end, whatever happens in between.
class TCommandsPaused
{
public:
    explicit TCommandsPaused(const QList<QAction *> &APaused);
    TCommandsPaused(const QList<QAction *> &APaused, const QList<QAction *> &AResumed);
    ~TCommandsPaused();
    TCommandsPaused(const TCommandsPaused &) = delete;
    TCommandsPaused &operator=(const TCommandsPaused &) = delete;

private:
    QList<QAction *> FResumed;
};
