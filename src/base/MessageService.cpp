#include "MessageService.h"
#include "WorkInProgress.h"
#include <cstdio>

namespace {

class TStderrMessages : public TMessageService
{
public:
    void ShowMessage(const QString &AText) override { print(AText); }
    int MessageDlg(const QString &AText, TMsgDlgType, TMsgDlgButtons AButtons) override
    {
        print(AText);
        if (AButtons & mbCancel) return mrCancel;
        if (AButtons & mbNo) return mrNo;
        return mrOk;
    }
    void ShowError(const QString &AText) override { print(AText); }
    void ShowDatabaseError(const QString &AText, const QString &ACode) override
    {
        print(ACode.isEmpty() ? AText : AText + QStringLiteral(" [") + ACode + QLatin1Char(']'));
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }

private:
    static void print(const QString &AText) { std::fprintf(stderr, "%s\n", qPrintable(AText)); }
};

TStderrMessages GFallback;
TMessageService *GService = nullptr;

} // namespace

TMessageService &Messages()
{
    // While the program closes under running work no box may hold it up: messages go to standard
    // error and questions get their Cancel (or No) answer.
    if (WorkState().StopRequested())
        return GFallback;
    return GService ? *GService : GFallback;
}
void SetMessageService(TMessageService *AService) { GService = AService; }
