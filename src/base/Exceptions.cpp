/*
 * Turns exceptions into Portuguese log texts. ExceptionClassName maps a standard exception of an
 * exact type to one of the table's class names, or else gives its demangled type name;
 * AppException picks the text for a class name, logs it through set_iLogString and calls the
 * listener. set_iLogString keeps the last text per thread, appends it to StepLog and writes a log
 * entry, or prints to standard error when there is no log file. ExceptionHandler gives the one
 * shared handler.
 */
#include "Exceptions.h"

#include "LogFile.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <cxxabi.h>

#include <cstdlib>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

using quillo::AddLogEntry;
using quillo::Exception;
using quillo::ExceptionClassName;
using quillo::ExceptionClassText;
using quillo::ExceptionHandler;
using quillo::LogContextString;
using quillo::LogFileName;
using quillo::StepLog;

namespace quillo {

Exception::Exception(QString message) : FMessage(std::move(message)), FWhat(FMessage.toUtf8()) {}

namespace {

// Built once on first use; a class name missing from it gives an empty text, which AppException
// treats as an unknown class.
const QHash<QString, QString>& classTexts() {
    static const QHash<QString, QString> table = {
        {"EInvalidOperation", "Operação inválida."},
        {"EInvalidPointer", "Erro de Ponteiro."},
        {"EAbort", "Abort exception."},
        {"EConvertError", "Erro de Conversão de tipos."},
        {"EDivByZero", "Divisão por zero."},
        {"EInOutError", "Erro de entrada e saída."},
        {"EIntOverflow", "Overflow em inteiro."},
        {"EInvalidCast", "TypeCast inválido."},
        {"EInvalidOp", "Operação de ponto flutuante inválida."},
        {"EOutOfMemory", "Memória insuficiente."},
        {"EOverflow", "Resultado de um cálculo com número real excedeu o limite."},
        {"ERangeError", "Valor excede o limite do tipo inteiro ao qual foi atribuída"},
        {"EUnderflow", "Resultado de um cálculo com número real é menor que a faixa válida"},
        {"EVariantError", "Erro em operação com variant"},
        {"EZeroDivide", "Divisão de real por zero"},
        {"EArgumentException", "Erro de argumento."},
        {"EArgumentOutOfRangeException", "Erro de argumento Limite fora do permitido."},
        {"EArgumentNilException", "Argumento nulo não permitido"},
        {"EPathTooLongException", "Caminho muito longo."},
        {"ENotSupportedException", "Não suportado."},
        {"EDirectoryNotFoundException", "Pasta não encontrada"},
        {"EFileNotFoundException", "Arquivo não encontrado"},
        {"EListError", "Erro de listagem."},
        {"EInvalidOpException", "Operação inválida."},
        {"ENoConstructException", "Sem construtor."},
        {"EHeapException", "Erro no heap."},
        {"EExternal", "Erro externo."},
        {"EExternalException", "Erro externo."},
        {"EMathError", "Erro de comparação."},
        {"EPrivilege", "Privilégio requerido."},
        {"EStackOverflow", "Stack Overflow."},
        {"EControlC", "Erro de Controle."},
        {"EPropReadOnly", "Erro de leitura de propriedade."},
        {"EPropWriteOnly", "Erro de escrita em propiedade."},
        {"EAssertionFailed", "Assertion Falhou."},
        {"EAbstractError", "Erro abstrato."},
        {"EIntfCastError", "IntF Cast Error."},
        {"EInvalidContainer", "Container inválido."},
        {"EInvalidInsert", "Inserção inválida."},
        {"EPackageError", "Erro de Pacote."},
        {"EOSError", "Erro do Sistem Operacional."},
        {"EWin32Error", "Erro em Win32."},
        {"ESafecallException", "SafeCall Error."},
        {"EMonitor", "Monitor Error."},
        {"EMonitorLockException", "Erro de trancamento de Monitor."},
        {"ENoMonitorSupportException", "Monitor não suportado."},
        {"EProgrammerNotFound", "Programmer não encontrado."},
        {"ENotImplemented", "Não implementado."},
    };
    return table;
}

// Classes that are only passed on to the listener, never logged: an access violation or a
// thread error leaves nothing useful to write, and writing might fail again.
const QSet<QString>& silentClasses() {
    static const QSet<QString> names = {"EAccessViolation", "EThread"};
    return names;
}

// __cxa_demangle returns a malloc'd name, hence std::free as the deleter; when demangling fails
// the raw mangled name is used.
QString demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

// Standard exceptions of exactly these types translate like the table's classes.
const char* standardClass(const std::type_info& t) {
    // Compared with == on type_info, so a derived class such as std::filesystem::filesystem_error
    // (from std::system_error) falls through to its demangled name.
    if (t == typeid(std::bad_alloc)) return "EOutOfMemory";
    if (t == typeid(std::bad_array_new_length)) return "EOutOfMemory";
    if (t == typeid(std::invalid_argument)) return "EArgumentException";
    if (t == typeid(std::domain_error)) return "EArgumentException";
    if (t == typeid(std::out_of_range)) return "EArgumentOutOfRangeException";
    if (t == typeid(std::length_error)) return "EListError";
    if (t == typeid(std::range_error)) return "ERangeError";
    if (t == typeid(std::overflow_error)) return "EIntOverflow";
    if (t == typeid(std::underflow_error)) return "EUnderflow";
    if (t == typeid(std::bad_cast)) return "EInvalidCast";
    if (t == typeid(std::bad_typeid)) return "EInvalidCast";
    if (t == typeid(std::ios_base::failure)) return "EInOutError";
    if (t == typeid(std::system_error)) return "EOSError";
    return nullptr;
}

}  // namespace

QString ExceptionClassText(const QString& className) {
    return classTexts().value(className);
}

QString ExceptionClassName(const std::exception& e) {
    if (const char* mapped = standardClass(typeid(e))) return QString::fromLatin1(mapped);
    QString name = demangled(typeid(e));
    // The program's own base reads as plain "Exception", as the handler's texts name it.
    if (name.startsWith(QLatin1StringView("quillo::"))) name.remove(0, 8);
    return name;
}

}  // namespace quillo

// thread_local: a text logged on one thread does not change the text that another thread's calls
// pass to the listener.
thread_local QString TMyException::FLogString;

void TMyException::set_iLogString(const QString& aText) {
    FLogString = aText;
    StepLog.append(aText);
    if (LogFileName.isEmpty()) {
        // Tools and tests without a log folder: the text goes to standard error.
        qWarning().noquote() << aText;
        // Without a log file StepLog is emptied after each text, so it does not keep growing.
        StepLog.clear();
        return;
    }
    AddLogEntry(QStringLiteral("Ocorreu uma exceção"), StepLog, LogFileName,
                QStringLiteral("Exception"));
}

void TMyException::notify() {
    if (FOnException) FOnException(FLogString);
}

void TMyException::AppException(const QString& aClassName, const QString& aMessage) {
    // Every text logged below starts with the log context followed by a colon.
    const QString context = LogContextString(u":") + u':';

    // Upper-cased before comparing, so this message takes this path whatever the case of its
    // letters and whatever the class.
    if (aMessage.toUpper() == QLatin1StringView("INVALID POINTER OPERATION")) {
        set_iLogString(context + QStringLiteral("Operação de ponteiro inválida."));
        set_iLogString(FLogString);
        notify();
        return;
    }
    const QString text = ExceptionClassText(aClassName);
    if (!text.isEmpty()) {
        set_iLogString(context + text);
        // For these two classes the text is logged twice before the listener hears of it; for the
        // other table classes the listener is called between the two logs.
        if (aClassName == QLatin1StringView("EInvalidOperation") ||
            aClassName == QLatin1StringView("EInvalidPointer")) {
            set_iLogString(FLogString);
            notify();
        } else {
            notify();
            set_iLogString(FLogString);
        }
        return;
    }
    // Silent classes and this thread message reach only the listener, and FLogString then still
    // holds the previous text.
    if (quillo::silentClasses().contains(aClassName) ||
        aMessage.contains(QStringLiteral("Thread Error: Identificador inválido"))) {
        notify();
        return;
    }
    // For example class "Foo" with message "bar" logs "<context>:Exceção desconhecida.
    // ClassType:Foo Mess: bar".
    set_iLogString(context + QStringLiteral("Exceção desconhecida. ClassType:") + aClassName +
                   QStringLiteral(" Mess: ") + aMessage);
    notify();
    set_iLogString(FLogString);
}

void TMyException::AppException(const std::exception& e) {
    // Only the program's own Exception supplies its stored message; any other exception gives
    // what() read as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    AppException(ExceptionClassName(e), own ? own->message() : QString::fromUtf8(e.what()));
}

void TMyException::AppException(std::exception_ptr e) {
    try {
        std::rethrow_exception(std::move(e));
    } catch (const std::exception& ex) {
        AppException(ex);
    } catch (...) {
        // A thrown value that is not a std::exception has no class or message, so it gets a fixed
        // label and an empty message, and, not being in the table, is logged as unknown.
        AppException(QStringLiteral("(não C++ padrão)"), QString());
    }
}

void TMyException::RegisterException() {
    // Logs the last text again with the current context in front of it.
    set_iLogString(LogContextString(u":") + u':' + FLogString);
}

namespace quillo {

// One handler for the whole program, created on first call; the text it keeps is still per thread.
TMyException& ExceptionHandler() {
    static TMyException handler;
    return handler;
}

}  // namespace quillo
