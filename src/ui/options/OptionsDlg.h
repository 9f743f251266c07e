#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class TRadioGroup;

// The options dialog, created once and kept for the run. Its three choice controls always show the
// in-memory preferences (Preferences()); edits take effect only through "Apply changes".
class TFormOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TFormOptions(QWidget *AParent = nullptr);
    ~TFormOptions() override;

    QTabWidget *PageControlOptions;
    QWidget *TabSheetView;
    QWidget *TabSheetCurrency;
    QWidget *TabSheetCapitalGains;
    QWidget *TabSheetNewsLinks;
    TRadioGroup *RadioGroupFilter;
    QCheckBox *CheckBoxCheckUpdates;
    QCheckBox *CheckBoxTargetAlerts;
    QComboBox *ComboBoxPositionIndex;
    QSpinBox *SpinEditStalePriceDays;
    QComboBox *ComboBoxDefaultCurrency;
    QLabel *StaticTextWikkiCurrency;
    TRadioGroup *RadioGroupCGCalc;
    QTableWidget *ValueListEditorNewsLinks;
    QPushButton *ButtonAddNewsLink;
    QPushButton *ButtonDeleteNewsLink;
    QPushButton *ButtonApply;
    QPushButton *ButtonCancel;

    // The news links must be stored on Apply.
    bool FNewsLinksChanged = false;
    // The next showing asks to confirm an unstored choice.
    bool FConfirmOnShow = false;

    // The main window's local currency; without it the stored setting is shown.
    std::function<QString()> OnGetLocalCurrencyCode;
    // Passes a newly chosen local currency to the main window (may fail, which ends Apply).
    std::function<void(const QString &)> OnApplyLocalCurrencyCode;
    // Shows the currency help page in the help window; without it the default browser opens it.
    std::function<void()> OnShowCurrencyHelp;

    // Set an in-memory choice and the control that shows it (start-up), storing nothing.
    void SetViewFilter(int AIndex);
    void SetCGCalc(int AIndex);
    void SetCheckUpdates(bool AValue);

    // The choice controls show the in-memory choices again (after start-up restored them).
    void ShowChoices();

    // Shows the dialog modally on APage (one of the four pages, null for the last one shown);
    // returns the modal result.
    int ShowModalOnPage(QWidget *APage);
    // The same for a choice made for the user and not stored yet: "Apply changes" starts enabled
    // so that it can be confirmed as it stands.
    int ShowToConfirm(QWidget *APage);

    // The editor's rows as name=address lines.
    QStringList NewsLinkLines() const;

    void FormShow();
    void ButtonApplyClick();

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void EnableApply();
    void NewsLinksEdited(QTableWidgetItem *AItem);
    void ButtonAddNewsLinkClick();
    void ButtonDeleteNewsLinkClick();
    void SetNewsLinkLines(const QStringList &ALines);
};

// The one options dialog of the program, while it exists.
extern TFormOptions *FormOptions;
