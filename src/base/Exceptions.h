// The exceptions the program throws itself and TMyException, the handler that logs every exception
// reaching the event loop with the text known for its class.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <typeinfo>

namespace quillo {

// The base of the exceptions the program throws itself. The handler translates by the
// exception's exact class name (its C++ type name), so a subclass without a text of its
// own is logged as unknown, with its class name.
class Exception : public std::exception {
  public:
    explicit Exception(QString message = {});
    const char* what() const noexcept override { return FWhat.constData(); }
    const QString& message() const noexcept { return FMessage; }

  private:
    QString FMessage;
    QByteArray FWhat;
};

}  // namespace quillo

// A text that should hold a number (hexadecimal digits of a ciphered text, a field of a
// register line) did not.
class EConvertError : public quillo::Exception {
  public:
    using quillo::Exception::Exception;
};

// The handler knows many more class names than these: the names other libraries or a
// future unit may raise are data in its table (ExceptionClassText), not C++ classes.

namespace quillo {

// The text logged for an exception of exactly this class; empty when the class has none.
QString ExceptionClassText(const QString& className);

// The class name under which an exception is translated: the table class a standard
// exception of exactly that type maps onto (std::bad_alloc is "EOutOfMemory"), or else its
// demangled C++ type name ("EConvertError" for the program's own).
QString ExceptionClassName(const std::exception& e);

}  // namespace quillo

using TOnExceptionDO = std::function<void(const QString& aException)>;

// The exception handler: one instance for the whole run. Assigning iLogString logs a
// free text; AppException translates an exception that reached the event loop.
class TMyException {
  public:
    const QString& iLogString() const { return FLogString; }
    void set_iLogString(const QString& aText);

    const TOnExceptionDO& p_OnException() const { return FOnException; }
    void set_p_OnException(TOnExceptionDO aHandler) { FOnException = std::move(aHandler); }

    void AppException(const QString& aClassName, const QString& aMessage);
    void AppException(const std::exception& e);
    void AppException(std::exception_ptr e);

    // Records the failure just described in LogContextStep: the entry carries the whole
    // context and the previous log text.
    void RegisterException();

  private:
    void notify();
    // The text last logged on this thread: a worker's log lines never race with, nor take
    // the place of, the window thread's.
    static thread_local QString FLogString;
    TOnExceptionDO FOnException;
};

namespace quillo {

// The handler of the run.
TMyException& ExceptionHandler();

}  // namespace quillo
