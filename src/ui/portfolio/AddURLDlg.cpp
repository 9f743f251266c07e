/*
 * Provides one reusable dialog for a research link. It shows the symbol and stock name in large
 * selectable text, takes a description that is picked or typed, and takes an address that is typed
 * or pasted. Execute loads the four texts, centres the dialog over its owner's window and runs it
 * modally; callers read Description() and URL() afterwards. OK starts disabled on every showing
 * and TextChange enables it once both texts are non-empty. On click, the optional Validate
 * callback may refuse with a message and keep the dialog open.
 */
#include "AddURLDlg.h"
#include "ui/base/UiHelpers.h"
#include "base/MessageService.h"
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Bold text at 1.5 times the default point size, selectable with the mouse so the symbol or name
// can be copied.
QLabel *LargeText(const QString &AName, QWidget *AParent)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

TFormAddURL::TFormAddURL(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormAddURL"));
    setWindowTitle(QStringLiteral("Add/Edit a web URL for research of this stock"));
    auto *layout = new QVBoxLayout(this);
    StaticTextSymbol = LargeText(QStringLiteral("StaticTextSymbol"), this);
    StaticTextStockName = LargeText(QStringLiteral("StaticTextStockName"), this);
    layout->addWidget(StaticTextSymbol);
    layout->addWidget(StaticTextStockName);
    layout->addSpacing(8);

    auto *describe = new QLabel(QStringLiteral("Describe the link, for example \"Company web site\" or \"Broker research page\":"), this);
    layout->addWidget(describe);
    ComboBoxDescription = new QComboBox(this);
    ComboBoxDescription->setObjectName(QStringLiteral("ComboBoxDescription"));
    ComboBoxDescription->setEditable(true);
    ComboBoxDescription->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxDescription->addItems({ QStringLiteral("Company web site"), QStringLiteral("Broker research page"),
                                    QStringLiteral("Press research 1"), QStringLiteral("Press research 2"),
                                    QStringLiteral("Press research 3"), QStringLiteral("Press research 4") });
    // The table keeps 40 characters of a description and 250 of an address: none are cut unseen.
    ComboBoxDescription->lineEdit()->setMaxLength(40);
    describe->setBuddy(ComboBoxDescription);
    layout->addWidget(ComboBoxDescription);

    auto *address = new QLabel(QStringLiteral("The full web address, including http:// or https://, or the full path of a local document:"), this);
    address->setWordWrap(true);
    layout->addWidget(address);
    auto *row = new QHBoxLayout;
    ButtonPaste = new QPushButton(QStringLiteral("Paste"), this);
    ButtonPaste->setObjectName(QStringLiteral("ButtonPaste"));
    // With auto-default off, giving focus to Paste does not make it the button that Enter presses;
    // Enter stays with OK.
    ButtonPaste->setAutoDefault(false);
    EditURL = new QLineEdit(QStringLiteral("http://"), this);
    EditURL->setObjectName(QStringLiteral("EditURL"));
    EditURL->setMaxLength(250);
    // The dialog watches this edit's focus-in events in eventFilter.
    EditURL->installEventFilter(this);
    address->setBuddy(EditURL);
    row->addWidget(ButtonPaste);
    row->addWidget(EditURL, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));

    // Both edits lead to TextChange, so OK follows every change to either text.
    connect(ComboBoxDescription, &QComboBox::editTextChanged, this, &TFormAddURL::TextChange);
    connect(EditURL, &QLineEdit::textChanged, this, &TFormAddURL::TextChange);
    connect(ButtonPaste, &QPushButton::clicked, this, &TFormAddURL::ButtonPasteClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormAddURL::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormAddURL::Execute(const QString &ASymbol, const QString &AStockName, const QString &ADescription, const QString &AURL)
{
    StaticTextSymbol->setText(ASymbol);
    StaticTextStockName->setText(AStockName);
    ComboBoxDescription->setEditText(ADescription);
    EditURL->setText(AURL);
    // Centres the dialog on the owner's top-level window; rect() already has the fixed size, so
    // this works before the first show.
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    return ModalResultOf(exec());
}

QString TFormAddURL::Description() const
{
    return ComboBoxDescription->currentText();
}

QString TFormAddURL::URL() const
{
    return EditURL->text();
}

void TFormAddURL::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Runs on every showing, including when the dialog is reused.
    FormShow();
}

void TFormAddURL::FormShow()
{
    // Execute sets both texts before exec, and that already enables OK through TextChange;
    // disabling it here means an unchanged link, such as an existing one opened for editing,
    // cannot be confirmed until something is edited.
    ButtonOK->setEnabled(false);
    ComboBoxDescription->setFocus();
}

// isEmpty is true only for zero characters, so a description made of a single space still enables
// OK.
void TFormAddURL::TextChange()
{
    // Blanks count as text here; what may be stored is judged on OK.
    ButtonOK->setEnabled(!Description().isEmpty() && !URL().isEmpty());
}

void TFormAddURL::EditURLEnter()
{
    if (EditURL->text() == QLatin1String("http://"))
        EditURL->clear();
    // After the focus event, or the click that brought the focus undoes the selection.
    QTimer::singleShot(0, EditURL, &QLineEdit::selectAll);
}

void TFormAddURL::ButtonPasteClick()
{
    // Clearing first makes the clipboard text replace the whole address rather than being inserted
    // at the cursor; text longer than the 250-character limit is cut.
    EditURL->clear();
    EditURL->insert(QGuiApplication::clipboard()->text());
}

void TFormAddURL::ButtonOKClick()
{
    // Returns while either text is empty, so a call that bypasses the disabled button cannot close
    // the dialog.
    if (!ButtonOK->isEnabled())
        return;
    // Without a Validate callback, any pair of non-empty texts is accepted; with one, an empty
    // returned text means accept.
    if (Validate) {
        const QString refusal = Validate(Description(), URL());
        if (!refusal.isEmpty()) {
            Messages().ShowMessage(refusal);
            return;
        }
    }
    accept();
}

bool TFormAddURL::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == EditURL && AEvent->type() == QEvent::FocusIn)
        EditURLEnter();
    // The event is passed on unchanged, so the edit still gets its normal focus handling.
    return QDialog::eventFilter(AWatched, AEvent);
}
