/*
 * Turns any exception into a message through Messages(). RunCommand counts the command as a unit
 * of work with TWorkScope while it runs, and passes whatever it throws to ReportException.
 */
#include "ErrorReport.h"
#include "Errors.h"
#include "MessageService.h"
#include "WorkInProgress.h"

void ReportException(const std::exception_ptr &AError)
{
    // The handlers run from most derived to least, since EAbort and EDatabaseError are themselves
    // Exceptions.
    try {
        std::rethrow_exception(AError);
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        Messages().ShowDatabaseError(e.Message(), e.Code());
    } catch (const Exception &e) {
        Messages().ShowError(e.Message());
    } catch (const std::exception &e) {
        Messages().ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Messages().ShowError(QStringLiteral("Unknown error"));
    }
}

bool RunCommand(const std::function<void()> &ACommand)
{
    const TWorkScope work;
    try {
        ACommand();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}
