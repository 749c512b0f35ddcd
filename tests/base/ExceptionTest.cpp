/*
 * Tests the application exception handler TMyException. Every raise goes through AppException,
 * either as an exception_ptr or as a class name with a message. Each one is expected to write the
 * context-prefixed text to the log and call the p_OnException callback once. The fixture fixes the
 * log context at U:O:S. It records every notification together with how many "-Exception=" entries
 * the log held at that moment, which shows whether the log writes came before the callback. The
 * cases cover classes with a fixed text, unknown classes, silenced classes, the pointer message,
 * RegisterException and an exception escaping a Qt event.
 */
#include "Exceptions.h"
#include "GuardedApplication.h"
#include "LogFile.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

using quillo::ClearFile;
using quillo::Exception;
using quillo::SetLogContext;
using quillo::test::LogCapture;

namespace {

struct Notified {
    QStringList texts;
    QList<int> entriesAtNotify;  // how many entries the log held when notified
};

class ExceptionHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogContext("U", "O", "S");
        // The callback runs inside the handler, so counting the log here captures how many entries
        // had been written before the notification.
        handler.set_p_OnException([this](const QString& text) {
            notified.texts << text;
            notified.entriesAtNotify << log.count("-Exception=");
        });
    }
    LogCapture log;
    TMyException handler;
    Notified notified;
};

template <class E>
std::exception_ptr make(const char* message = "msg") {
    return std::make_exception_ptr(E(QString::fromUtf8(message)));
}

using Raise = std::function<void(TMyException&)>;

// Captures an already built exception_ptr so a table row can raise it later on the fixture's
// handler.
Raise thrown(std::exception_ptr e) {
    return [e](TMyException& handler) { handler.AppException(e); };
}

// Classes the program does not throw itself reach the handler by name only.
Raise named(const char* className, const char* message = "msg") {
    return [=](TMyException& handler) {
        handler.AppException(QString::fromLatin1(className), QString::fromUtf8(message));
    };
}

}  // namespace

// Subclasses the handler has no text for. They live outside any namespace, as the program's
// own exception classes do, so their type names are their class names.
class EFOpenError : public Exception {
  public:
    using Exception::Exception;
};
class EHexDigitError : public EConvertError {
  public:
    using EConvertError::EConvertError;
};

TEST_F(ExceptionHandlerTest, TableClassesAreLoggedTwiceWithTheirText) {
    const struct {
        const char* name;
        Raise raise;
        const char* text;
        int entriesAtNotify;  // the two "invalid" rows log twice before notifying
    } cases[] = {
        {"convert", thrown(make<EConvertError>()), "Erro de Conversão de tipos.", 1},
        {"in/out", named("EInOutError"), "Erro de entrada e saída.", 1},
        {"list", named("EListError"), "Erro de listagem.", 1},
        {"argument", named("EArgumentException"), "Erro de argumento.", 1},
        {"range", named("EArgumentOutOfRangeException"),
         "Erro de argumento Limite fora do permitido.", 1},
        {"os", named("EOSError"), "Erro do Sistem Operacional.", 1},
        {"invalid operation", named("EInvalidOperation"), "Operação inválida.", 2},
        {"invalid pointer", named("EInvalidPointer"), "Erro de Ponteiro.", 2},
        {"bad_alloc", thrown(std::make_exception_ptr(std::bad_alloc())), "Memória insuficiente.",
         1},
        {"out_of_range", thrown(std::make_exception_ptr(std::out_of_range("x"))),
         "Erro de argumento Limite fora do permitido.", 1},
        {"system_error",
         thrown(
             std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error)))),
         "Erro do Sistem Operacional.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log and the notifications for each row keeps the counts per row. Every row
        // must write two entries, each carrying both the text and the "Ocorreu uma exceção"
        // header, and must notify exactly once with the prefixed text.
        ClearFile(log.path());
        notified = {};
        c.raise(handler);
        const QString expected = "U:O:S:" + QString::fromUtf8(c.text);
        EXPECT_EQ(log.count(expected), 2);
        EXPECT_EQ(log.count("-Exception=Ocorreu uma exceção"), 2);
        ASSERT_EQ(notified.texts.size(), 1);
        EXPECT_EQ(notified.texts[0], expected);
        EXPECT_EQ(notified.entriesAtNotify[0], c.entriesAtNotify);
    }
}

TEST_F(ExceptionHandlerTest, SubclassesAndUnknownTypesFallThroughWithTheirClassName) {
    const struct {
        const char* name;
        Raise raise;
        const char* text;
    } cases[] = {
        {"own class without text", thrown(make<EFOpenError>("Não abre")),
         "U:O:S:Exceção desconhecida. ClassType:EFOpenError Mess: Não abre"},
        {"subclass of a class with text", thrown(make<EHexDigitError>("'zz'")),
         "U:O:S:Exceção desconhecida. ClassType:EHexDigitError Mess: 'zz'"},
        {"named without text", named("EStringListError", "índice"),
         "U:O:S:Exceção desconhecida. ClassType:EStringListError Mess: índice"},
        {"std subclass", thrown(std::make_exception_ptr(std::bad_variant_access())),
         "U:O:S:Exceção desconhecida. ClassType:std::bad_variant_access Mess: "},
    };
    // A class derived from EConvertError still falls through to the generic text, so the lookup
    // goes by exact class name, not by inheritance. A std type shows its qualified name, and an
    // empty message leaves nothing after "Mess: ".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFile(log.path());
        c.raise(handler);
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 2);
    }
}

// Access violations, thread errors and the "Thread Error: Identificador inválido" message, whether
// raised by name or thrown, write nothing to the log. They still notify, with the iLogString set
// before them.
TEST_F(ExceptionHandlerTest, AccessViolationIsNotLoggedButNotified) {
    handler.set_iLogString("anterior");
    ClearFile(log.path());
    named("EAccessViolation")(handler);
    named("EThread")(handler);
    named("EStreamError", "Thread Error: Identificador inválido (6)")(handler);
    thrown(make<EFOpenError>("Thread Error: Identificador inválido (6)"))(handler);
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
    EXPECT_EQ(notified.texts, (QStringList{"anterior", "anterior", "anterior", "anterior"}));
}

// The message "Invalid pointer operation" selects the pointer text even though the class is
// EConvertError, whose own text must not appear at all.
TEST_F(ExceptionHandlerTest, InvalidPointerMessageWinsOverTheClass) {
    handler.AppException(make<EConvertError>("Invalid pointer operation"));
    EXPECT_EQ(log.count("U:O:S:Operação de ponteiro inválida."), 2);
    EXPECT_EQ(log.count("Conversão"), 0);
}

// RegisterException writes one entry that joins the current log context and iLogString with ":".
TEST_F(ExceptionHandlerTest, RegisterExceptionRecordsTheFailureContext) {
    handler.set_iLogString("antes");
    SetLogContext("uManager", "GetSection", "Não consegui pegar a section");
    handler.RegisterException();
    EXPECT_EQ(log.count("uManager:GetSection:Não consegui pegar a section:antes"), 1);
}

TEST_F(ExceptionHandlerTest, ExceptionEscapingAnEventHandlerReachesTheHandler) {
    struct Thrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw EConvertError("ruim");
            return QObject::event(e);
        }
    } thrower;
    // The test runner must provide a QCoreApplication. The posted event is dispatched inside
    // processEvents, and EXPECT_GE allows for other entries, because the global handler writes to
    // the same captured log.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The application's handler is the global one, not this fixture's.
    EXPECT_GE(log.count("U:O:S:Erro de Conversão de tipos."), 2);
}
