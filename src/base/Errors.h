#pragma once
#include <QString>
#include <stdexcept>

// Errors travel as exceptions to the command that started the work; the application-wide report
// (ErrorReport.h) turns them into a message. EAbort ends an operation without any message.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Errors of the data layer and of the database engine; shown in the database-error dialog.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(const QString &AMessage, const QString &ACode = QString())
        : Exception(AMessage), FCode(ACode) {}
    const QString &Code() const { return FCode; }

private:
    QString FCode;
};

// A text that is not a valid number, date or integer.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An outside service (exchange rates, quotes) could not be reached or gave no usable answer: a
// passing failure of the network, not a fault of the data being handled.
class EServiceUnavailable : public Exception
{
public:
    using Exception::Exception;
};
