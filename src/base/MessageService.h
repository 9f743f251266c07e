#pragma once
#include <QString>
#include <QStringList>

// Every question and message box goes through one service, so tests can answer for the user.
enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Modal results, numbered as the dialogs set them.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class TMessageService
{
public:
    virtual ~TMessageService() = default;
    // A plain message box with an OK button.
    virtual void ShowMessage(const QString &AText) = 0;
    // A question or notice with the given buttons; returns the modal result of the button chosen.
    virtual int MessageDlg(const QString &AText, TMsgDlgType AType, TMsgDlgButtons AButtons) = 0;
    // The standard error box of the application-wide report.
    virtual void ShowError(const QString &AText) = 0;
    // The data layer's database-error dialog.
    virtual void ShowDatabaseError(const QString &AText, const QString &ACode) = 0;
    // A one-line input box; false when cancelled.
    virtual bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) = 0;
};

// The service in force; without one installed, and while the program is closing under running
// work, messages go to standard error and questions get the first of Cancel, No, OK.
TMessageService &Messages();
// Installs AService (not owned); nullptr restores the fallback.
void SetMessageService(TMessageService *AService);
