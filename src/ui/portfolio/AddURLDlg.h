#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Add/Edit a web URL for research of this stock": a description and an address (or the path of a
// local document) for one symbol. Created once and reused by every link command.
class TFormAddURL : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAddURL(QWidget *AParent = nullptr);

    QLabel *StaticTextSymbol;
    QLabel *StaticTextStockName;
    QComboBox *ComboBoxDescription;
    QPushButton *ButtonPaste;
    QLineEdit *EditURL;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Asked on OK with the description and the address: a refusal text keeps the dialog open.
    std::function<QString(const QString &, const QString &)> Validate;

    // Shows the dialog modally with these texts; the modal result.
    int Execute(const QString &ASymbol, const QString &AStockName, const QString &ADescription, const QString &AURL);
    QString Description() const;
    QString URL() const;

    void FormShow();
    void TextChange();
    void EditURLEnter();
    void ButtonPasteClick();
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
};
