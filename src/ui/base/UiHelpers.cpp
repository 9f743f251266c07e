#include "UiHelpers.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
QPointer<QWidget> GMainForm;
}

QWidget *MainFormWidget() { return GMainForm; }
void SetMainFormWidget(QWidget *AWidget) { GMainForm = AWidget; }

void OpenURL(const QString &AAddress)
{
    const QUrl url = QFileInfo::exists(AAddress) ? QUrl::fromLocalFile(AAddress) : QUrl::fromUserInput(AAddress);
    QDesktopServices::openUrl(url);
}
