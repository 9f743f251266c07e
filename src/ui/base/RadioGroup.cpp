#include "RadioGroup.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &ATitle, const QStringList &AItems, QWidget *AParent)
    : QGroupBox(ATitle, AParent), FButtons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < AItems.size(); ++i) {
        auto *button = new QRadioButton(AItems[i], this);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i));
        FButtons->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch();
    connect(FButtons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int AIndex)
{
    QAbstractButton *button = FButtons->button(AIndex);
    if (button) {
        button->setChecked(true);
        return;
    }
    // Unchecking needs the group's exclusivity lifted for a moment.
    if (QAbstractButton *checked = FButtons->checkedButton()) {
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
}

int TRadioGroup::Count() const
{
    return FButtons->buttons().size();
}

QString TRadioGroup::ItemText(int AIndex) const
{
    QAbstractButton *button = FButtons->button(AIndex);
    return button ? button->text() : QString();
}
