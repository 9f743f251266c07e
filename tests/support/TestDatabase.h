#pragma once
#include "store/DataModule.h"
#include "base/MessageService.h"
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Opens the settings cursor and the cursors of the main window in start-up order.
void OpenMainCursors(TDataModulePortfolo &AModule);

// A throwaway database made by scripts/create-database in a temporary folder, with a data module
// on it installed as the process's data module.
class TTestDatabase
{
public:
    TTestDatabase();
    ~TTestDatabase();

    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    QString DatabasePath() const { return Folder() + QStringLiteral("PORTFOLIO.FDB"); }
    TDataModulePortfolo &Module() { return *FModule; }
    // OpenMainCursors on this database's module.
    void OpenAll();
    // Closes every cursor and deletes every row of ATables, for the next fixture in the same database.
    void EmptyTables(const QStringList &ATables);
    // Stores a settings row directly (before the settings cursor is opened, or it will not see it).
    void InsertSetting(const QString &ASection, const QString &AItem, const QString &AValue);
    // Runs one statement on the module's connection (setting up fixtures).
    void Exec(const QString &ASql);
    QVariant Scalar(const QString &ASql);
    // Runs a fixture script from tests/data (a path below it) through the data module's script runner.
    void RunDataScript(const QString &APath);
    // Path of a fixture file below tests/data.
    static QString DataFile(const QString &APath);

    // Creates PORTFOLIO.FDB in AFolder from the schema; false with the tool's output on failure.
    static bool CreateDatabase(const QString &AFolder, QString *AOutput = nullptr);

private:
    QTemporaryDir FDir;
    std::unique_ptr<TDataModulePortfolo> FModule;
};

// Answers questions from a queue and records every message, for tests.
class TScriptedMessages : public TMessageService
{
public:
    TScriptedMessages() { SetMessageService(this); }
    ~TScriptedMessages() override { SetMessageService(nullptr); }

    QStringList Shown;           // every text shown, in order
    QList<int> Answers;          // modal results given to MessageDlg, first first
    QStringList InputAnswers;    // values given to InputQuery; an empty queue cancels

    void ShowMessage(const QString &AText) override { Shown << AText; }
    int MessageDlg(const QString &AText, TMsgDlgType, TMsgDlgButtons AButtons) override
    {
        Shown << AText;
        if (!Answers.isEmpty())
            return Answers.takeFirst();
        return (AButtons & mbCancel) ? mrCancel : (AButtons & mbNo) ? mrNo : mrOk;
    }
    void ShowError(const QString &AText) override { Shown << AText; }
    void ShowDatabaseError(const QString &AText, const QString &) override { Shown << AText; }
    bool InputQuery(const QString &, const QString &APrompt, QString &AValue) override
    {
        Shown << APrompt;
        if (InputAnswers.isEmpty())
            return false;
        AValue = InputAnswers.takeFirst();
        return true;
    }
};
