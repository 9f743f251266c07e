#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled group of radio buttons chosen by index, -1 for none.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &ATitle, const QStringList &AItems, QWidget *AParent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int AIndex);   // emits nothing
    int Count() const;
    QString ItemText(int AIndex) const;

signals:
    // The user clicked an item.
    void Clicked(int AIndex);

private:
    QButtonGroup *FButtons;
};
