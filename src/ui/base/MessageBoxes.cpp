#include "MessageBoxes.h"
#include "UiHelpers.h"
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QWidget *Owner()
{
    QWidget *w = QApplication::activeWindow();
    return w ? w : MainFormWidget();
}

} // namespace

void TWidgetMessages::ShowMessage(const QString &AText)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), AText, QMessageBox::Ok, Owner());
    box.exec();
}

int TWidgetMessages::MessageDlg(const QString &AText, TMsgDlgType AType, TMsgDlgButtons AButtons)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (AType) {
    case TMsgDlgType::Warning: icon = QMessageBox::Warning; title = QStringLiteral("Warning"); break;
    case TMsgDlgType::Error: icon = QMessageBox::Critical; title = QStringLiteral("Error"); break;
    case TMsgDlgType::Information: icon = QMessageBox::Information; title = QStringLiteral("Information"); break;
    case TMsgDlgType::Confirmation: icon = QMessageBox::Question; title = QStringLiteral("Confirm"); break;
    case TMsgDlgType::Custom: title = QApplication::applicationDisplayName(); break;
    }
    QMessageBox box(icon, title, AText, QMessageBox::NoButton, Owner());
    struct { unsigned flag; QMessageBox::StandardButton button; int result; } map[] = {
        { mbYes, QMessageBox::Yes, mrYes }, { mbNo, QMessageBox::No, mrNo }, { mbOK, QMessageBox::Ok, mrOk },
        { mbCancel, QMessageBox::Cancel, mrCancel }, { mbAbort, QMessageBox::Abort, mrAbort },
        { mbRetry, QMessageBox::Retry, mrRetry }, { mbIgnore, QMessageBox::Ignore, mrIgnore },
    };
    for (const auto &m : map)
        if (AButtons & m.flag)
            box.addButton(m.button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &m : map)
        if (m.button == clicked)
            return m.result;
    return (AButtons & mbCancel) ? mrCancel : (AButtons & mbNo) ? mrNo : mrCancel;
}

void TWidgetMessages::ShowError(const QString &AText)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), AText, QMessageBox::Ok, Owner());
    box.exec();
}

void TWidgetMessages::ShowDatabaseError(const QString &AText, const QString &ACode)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Database error"), AText, QMessageBox::Ok, Owner());
    box.setObjectName(QStringLiteral("DatabaseErrorDialog"));
    if (!ACode.isEmpty())
        box.setInformativeText(QStringLiteral("Error code: %1").arg(ACode));
    box.exec();
}

bool TWidgetMessages::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    bool ok = false;
    const QString v = QInputDialog::getText(Owner(), ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
    if (ok)
        AValue = v;
    return ok;
}
