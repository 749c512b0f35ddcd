#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <typeinfo>

// The program's own exception classes. Each names its class, because the exception
// handler translates by exact class: a subclass that has no text of its own is logged as
// unknown, with its class name.
class Exception : public std::exception {
  public:
    explicit Exception(QString message = {});
    const char* what() const noexcept override { return FWhat.constData(); }
    const QString& message() const noexcept { return FMessage; }
    virtual const char* className() const noexcept { return "Exception"; }

  private:
    QString FMessage;
    QByteArray FWhat;
};

#define QUILLO_EXCEPTION_CLASS(Name, Base)                                \
    class Name : public Base {                                            \
      public:                                                             \
        using Base::Base;                                                 \
        const char* className() const noexcept override { return #Name; } \
    };

// Kinds with a text of their own in the handler's table.
QUILLO_EXCEPTION_CLASS(EAbort, Exception)
QUILLO_EXCEPTION_CLASS(EConvertError, Exception)
QUILLO_EXCEPTION_CLASS(EInOutError, Exception)
QUILLO_EXCEPTION_CLASS(EArgumentException, Exception)
QUILLO_EXCEPTION_CLASS(EArgumentOutOfRangeException, EArgumentException)
QUILLO_EXCEPTION_CLASS(EArgumentNilException, EArgumentException)
QUILLO_EXCEPTION_CLASS(EPathTooLongException, Exception)
QUILLO_EXCEPTION_CLASS(ENotSupportedException, Exception)
QUILLO_EXCEPTION_CLASS(EDirectoryNotFoundException, Exception)
QUILLO_EXCEPTION_CLASS(EFileNotFoundException, Exception)
QUILLO_EXCEPTION_CLASS(EListError, Exception)
QUILLO_EXCEPTION_CLASS(EInvalidOperation, Exception)
QUILLO_EXCEPTION_CLASS(EInvalidOpException, Exception)
QUILLO_EXCEPTION_CLASS(EInvalidCast, Exception)
QUILLO_EXCEPTION_CLASS(EVariantError, Exception)
QUILLO_EXCEPTION_CLASS(EHeapException, Exception)
QUILLO_EXCEPTION_CLASS(EOutOfMemory, EHeapException)
QUILLO_EXCEPTION_CLASS(EInvalidPointer, EHeapException)
QUILLO_EXCEPTION_CLASS(EExternal, Exception)
QUILLO_EXCEPTION_CLASS(EExternalException, EExternal)
QUILLO_EXCEPTION_CLASS(EIntError, EExternal)
QUILLO_EXCEPTION_CLASS(EDivByZero, EIntError)
QUILLO_EXCEPTION_CLASS(ERangeError, EIntError)
QUILLO_EXCEPTION_CLASS(EIntOverflow, EIntError)
QUILLO_EXCEPTION_CLASS(EMathError, EExternal)
QUILLO_EXCEPTION_CLASS(EInvalidOp, EMathError)
QUILLO_EXCEPTION_CLASS(EZeroDivide, EMathError)
QUILLO_EXCEPTION_CLASS(EOverflow, EMathError)
QUILLO_EXCEPTION_CLASS(EUnderflow, EMathError)
QUILLO_EXCEPTION_CLASS(EPrivilege, EExternal)
QUILLO_EXCEPTION_CLASS(EStackOverflow, EExternal)
QUILLO_EXCEPTION_CLASS(EControlC, EExternal)
QUILLO_EXCEPTION_CLASS(ENoConstructException, Exception)
QUILLO_EXCEPTION_CLASS(EPropReadOnly, Exception)
QUILLO_EXCEPTION_CLASS(EPropWriteOnly, Exception)
QUILLO_EXCEPTION_CLASS(EAssertionFailed, Exception)
QUILLO_EXCEPTION_CLASS(EAbstractError, Exception)
QUILLO_EXCEPTION_CLASS(EIntfCastError, Exception)
QUILLO_EXCEPTION_CLASS(EInvalidContainer, Exception)
QUILLO_EXCEPTION_CLASS(EInvalidInsert, Exception)
QUILLO_EXCEPTION_CLASS(EPackageError, Exception)
QUILLO_EXCEPTION_CLASS(EOSError, Exception)
QUILLO_EXCEPTION_CLASS(EWin32Error, EOSError)
QUILLO_EXCEPTION_CLASS(ESafecallException, Exception)
QUILLO_EXCEPTION_CLASS(EMonitor, Exception)
QUILLO_EXCEPTION_CLASS(EMonitorLockException, Exception)
QUILLO_EXCEPTION_CLASS(ENoMonitorSupportException, Exception)
QUILLO_EXCEPTION_CLASS(EProgrammerNotFound, Exception)
QUILLO_EXCEPTION_CLASS(ENotImplemented, Exception)

// Kinds the handler treats apart, or logs as unknown with their class name.
QUILLO_EXCEPTION_CLASS(EAccessViolation, EExternal)
QUILLO_EXCEPTION_CLASS(EThread, Exception)
QUILLO_EXCEPTION_CLASS(EStringListError, EListError)
QUILLO_EXCEPTION_CLASS(EStreamError, Exception)
QUILLO_EXCEPTION_CLASS(EFOpenError, EStreamError)
QUILLO_EXCEPTION_CLASS(EFCreateError, EStreamError)

// The text logged for an exception of exactly this class; empty when the class has none.
QString ExceptionClassText(const QString& className);

// The class name under which an exception is translated: the program's own class name,
// the table class a standard exception of exactly that type maps onto (std::bad_alloc is
// "EOutOfMemory"), or else the demangled C++ type name.
QString ExceptionClassName(const std::exception& e);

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
    QString FLogString;
    TOnExceptionDO FOnException;
};

// The handler of the run.
TMyException& ExceptionHandler();
