#include "EntryDialog.h"
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

bool HoldsZero(const QString &AText)
{
    static const QRegularExpression zero(QStringLiteral("^\\s*[-+]?0*[.,]?0*\\s*$"));
    return AText.contains(QLatin1Char('0')) && zero.match(AText).hasMatch();
}

// Selects a zero when its field is entered; after the event, so a click's caret does not undo it.
class TSelectZeroOnEntry : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::FocusIn)
            if (auto *edit = qobject_cast<QLineEdit *>(AWatched); edit && !edit->isReadOnly() && HoldsZero(edit->text()))
                QTimer::singleShot(0, edit, [edit] {
                    if (edit->hasFocus() && HoldsZero(edit->text()))
                        edit->selectAll();
                });
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// A date typed with its separators ("10/05/2024"): a section that is full already moves on to the
// next one, so the separator typed after it is dropped instead of skipping a further section.
class TTypedDateSeparators : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        auto *date = qobject_cast<QDateTimeEdit *>(AWatched);
        if (!date || AEvent->type() != QEvent::KeyPress)
            return QObject::eventFilter(AWatched, AEvent);
        const QString text = static_cast<QKeyEvent *>(AEvent)->text();
        const bool digit = text.size() == 1 && text.at(0).isDigit();
        const bool separator = text.size() == 1 && text.at(0).isPunct();
        if (separator && FMovedOn == date) {
            FMovedOn = nullptr;
            return true;
        }
        FMovedOn = nullptr;
        if (digit) {
            const auto before = date->currentSection();
            date->event(AEvent);
            if (date->currentSection() != before)
                FMovedOn = date;
            return true;
        }
        return false;
    }

private:
    QObject *FMovedOn = nullptr;
};

} // namespace

QString NumericDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (format.contains(QStringLiteral("MMM")) || !format.contains(QLatin1Char('M')))
        return QStringLiteral("yyyy-MM-dd");
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

void SetDefaultButton(QPushButton *AButton)
{
    if (QWidget *dialog = AButton->window())
        for (QPushButton *other : dialog->findChildren<QPushButton *>())
            if (other != AButton)
                other->setDefault(false);
    AButton->setDefault(true);
}

void PrepareEntryDialog(QDialog *ADialog, QPushButton *ADefault)
{
    if (ADefault)
        SetDefaultButton(ADefault);
    auto *zeros = new TSelectZeroOnEntry(ADialog);
    for (QLineEdit *edit : ADialog->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            edit->installEventFilter(zeros);
    const QString format = NumericDateFormat();
    auto *separators = new TTypedDateSeparators(ADialog);
    for (QDateEdit *date : ADialog->findChildren<QDateEdit *>()) {
        date->setDisplayFormat(format);
        date->installEventFilter(separators);
    }
}
