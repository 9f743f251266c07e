#include "CsvFile.h"
#include "store/Errors.h"
#include "store/MessageService.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QLatin1Char KQuote('"');
const QLatin1Char KComma(',');

} // namespace

void TCsvLines::AddQuotedTitle(const QString &AColumnName)
{
    FCurrLine += KQuote + CsvColumnTitle(AColumnName) + KQuote + KComma;
}

void TCsvLines::AddQuotedValue(const QString &AText)
{
    QString text = AText;
    text.replace(KQuote, QStringLiteral("\"\""));
    FCurrLine += KQuote + text + KQuote + KComma;
}

void TCsvLines::AddValue(const QString &AText)
{
    FCurrLine += AText + KComma;
}

void TCsvLines::AddEmpty(int ACount)
{
    FCurrLine += QString(ACount, KComma);
}

void TCsvLines::EndLine()
{
    FText += FCurrLine;
    FText += QLatin1String("\r\n");
    FCurrLine.clear();
    ++FLineCount;
}

QString CsvColumnTitle(const QString &AColumnName)
{
    QString title = AColumnName.toLower();
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool start = true;
    for (QChar &c : title) {
        if (start)
            c = c.toUpper();
        start = c == QLatin1Char(' ');
    }
    return title;
}

QString CsvNumberText(double AValue, const QLocale &ALocale)
{
    QLocale locale = ALocale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (AValue == 0)
        AValue = 0;   // no "-0"
    return locale.toString(AValue, 'f', QLocale::FloatingPointShortest);
}

QString CsvFieldText(const QVariant &AValue, TFieldKind AKind, const QLocale &ALocale)
{
    if (AValue.isNull())
        return QString();
    switch (AKind) {
    case TFieldKind::Integer:
    case TFieldKind::BigInt:
        return QString::number(AValue.toLongLong());
    case TFieldKind::Decimal:
    case TFieldKind::Float:
        return CsvNumberText(AValue.toDouble(), ALocale);
    case TFieldKind::Date:
        return ALocale.toString(AValue.toDate(), QLocale::ShortFormat);
    case TFieldKind::String:
    case TFieldKind::FixedChar:
        break;
    }
    return AValue.toString();
}

void WriteCsvFile(const QString &AFileName, const TCsvLines &ALines)
{
    QSaveFile file(AFileName);
    const QByteArray content = ALines.Content();
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(AFileName), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(content) != content.size())
        fail();
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
}

QString OverwriteQuestionText()
{
    return QStringLiteral("File already exists: Overwrite?");
}

QString SaveCsv(const QString &AProposedName, const TCsvLines &ALines,
                const std::function<bool(QString &AFileName)> &AChooseFile)
{
    QString fileName = AProposedName;
    for (;;) {
        if (!AChooseFile(fileName) || fileName.isEmpty())
            return QString();
        if (!QFileInfo::exists(fileName))
            break;
        if (Messages().MessageDlg(OverwriteQuestionText(), TMsgDlgType::Information, mbYes | mbNo) == mrYes)
            break;
    }
    WriteCsvFile(fileName, ALines);
    return fileName;
}
