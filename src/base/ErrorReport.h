#pragma once
#include <functional>
#include <exception>

// The application-wide error report: database errors in the database-error dialog, all others in
// the standard error box, a silent abort not at all.
void ReportException(const std::exception_ptr &AError);

// Runs a command and reports what it throws; returns false when it failed or was aborted.
bool RunCommand(const std::function<void()> &ACommand);
