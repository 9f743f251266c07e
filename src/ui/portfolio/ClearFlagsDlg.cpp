#include "ClearFlagsDlg.h"
#include "ui/base/UiHelpers.h"
#include "options/Preferences.h"
#include "portfolio/PortfolioEditor.h"
#include "base/ErrorReport.h"
#include "options/ViewFilter.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QScopeGuard>

TFormClearFlags::TFormClearFlags(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormClearFlags"));
    setWindowTitle(QStringLiteral("Clear Flags"));
    auto *layout = new QVBoxLayout(this);
    CheckBoxClearInAllPortfolios = new QCheckBox(QStringLiteral("Clear Flags in all Portfolios"), this);
    CheckBoxClearInAllPortfolios->setObjectName(QStringLiteral("CheckBoxClearInAllPortfolios"));
    layout->addWidget(CheckBoxClearInAllPortfolios);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonClearFlags = new QPushButton(QStringLiteral("Clear Flags"), this);
    ButtonClearFlags->setObjectName(QStringLiteral("ButtonClearFlags"));
    ButtonClearFlags->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonClearFlags);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    connect(ButtonClearFlags, &QPushButton::clicked, this, &TFormClearFlags::ButtonClearFlagsClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormClearFlags::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    CheckBoxClearInAllPortfolios->setChecked(false);
}

void TFormClearFlags::ButtonClearFlagsClick()
{
    if (RunCommand([this] { ClearPositionFlags(CheckBoxClearInAllPortfolios->isChecked()); }))
        done(mrOk);
}

int RunClearFlags(QTabWidget *ALowerPages)
{
    const int page = ALowerPages ? ALowerPages->currentIndex() : -1;
    const auto restorePage = qScopeGuard([ALowerPages, page] {
        if (ALowerPages)
            ALowerPages->setCurrentIndex(page);
    });
    if (ALowerPages)
        ALowerPages->setCurrentIndex(0);
    TAllPositionsGuard allPositions;
    return ShowFormModal<TFormClearFlags>();
}
