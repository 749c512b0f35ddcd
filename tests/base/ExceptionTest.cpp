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

}  // namespace

TEST_F(ExceptionHandlerTest, TableClassesAreLoggedTwiceWithTheirText) {
    const struct {
        const char* name;
        std::function<std::exception_ptr()> raise;
        const char* text;
        int entriesAtNotify;  // the first two rows log twice before notifying
    } cases[] = {
        {"convert", [] { return make<EConvertError>(); }, "Erro de Conversão de tipos.", 1},
        {"in/out", [] { return make<EInOutError>(); }, "Erro de entrada e saída.", 1},
        {"list", [] { return make<EListError>(); }, "Erro de listagem.", 1},
        {"argument", [] { return make<EArgumentException>(); }, "Erro de argumento.", 1},
        {"range", [] { return make<EArgumentOutOfRangeException>(); },
         "Erro de argumento Limite fora do permitido.", 1},
        {"os", [] { return make<EOSError>(); }, "Erro do Sistem Operacional.", 1},
        {"invalid operation", [] { return make<EInvalidOperation>(); }, "Operação inválida.", 2},
        {"invalid pointer", [] { return make<EInvalidPointer>(); }, "Erro de Ponteiro.", 2},
        {"bad_alloc", [] { return std::make_exception_ptr(std::bad_alloc()); },
         "Memória insuficiente.", 1},
        {"out_of_range", [] { return std::make_exception_ptr(std::out_of_range("x")); },
         "Erro de argumento Limite fora do permitido.", 1},
        {"system_error",
         [] {
             return std::make_exception_ptr(
                 std::system_error(std::make_error_code(std::errc::io_error)));
         },
         "Erro do Sistem Operacional.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFile(log.path());
        notified = {};
        handler.AppException(c.raise());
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
        std::function<std::exception_ptr()> raise;
        const char* text;
    } cases[] = {
        {"file open", [] { return make<EFOpenError>("Não abre"); },
         "U:O:S:Exceção desconhecida. ClassType:EFOpenError Mess: Não abre"},
        {"string list", [] { return make<EStringListError>("índice"); },
         "U:O:S:Exceção desconhecida. ClassType:EStringListError Mess: índice"},
        {"std subclass", [] { return std::make_exception_ptr(std::bad_variant_access()); },
         "U:O:S:Exceção desconhecida. ClassType:std::bad_variant_access Mess: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFile(log.path());
        handler.AppException(c.raise());
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 2);
    }
}

TEST_F(ExceptionHandlerTest, AccessViolationIsNotLoggedButNotified) {
    handler.set_iLogString("anterior");
    ClearFile(log.path());
    handler.AppException(make<EAccessViolation>());
    handler.AppException(make<EThread>());
    handler.AppException(make<EStreamError>("Thread Error: Identificador inválido (6)"));
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
    EXPECT_EQ(notified.texts, (QStringList{"anterior", "anterior", "anterior"}));
}

TEST_F(ExceptionHandlerTest, InvalidPointerMessageWinsOverTheClass) {
    handler.AppException(make<EConvertError>("Invalid pointer operation"));
    EXPECT_EQ(log.count("U:O:S:Operação de ponteiro inválida."), 2);
    EXPECT_EQ(log.count("Conversão"), 0);
}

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
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The application's handler is the global one, not this fixture's.
    EXPECT_GE(log.count("U:O:S:Erro de Conversão de tipos."), 2);
}
