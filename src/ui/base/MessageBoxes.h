#pragma once
#include "base/MessageService.h"

// The message service of the running program: Qt message boxes owned by the active window.
class TWidgetMessages : public TMessageService
{
public:
    void ShowMessage(const QString &AText) override;
    int MessageDlg(const QString &AText, TMsgDlgType AType, TMsgDlgButtons AButtons) override;
    void ShowError(const QString &AText) override;
    void ShowDatabaseError(const QString &AText, const QString &ACode) override;
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override;
};
