// "Linha do tempo" of an open loan against a real SMTP server: a reminder sent now with an
// edited text, a call with a promise and its note corrected, the reminder opened in WhatsApp
// through the desktop's xdg-open; each lands in the timeline and on disk.
#include "Clock.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "MailServers.h"
#include "OverdueFixture.h"
#include "OverdueService.h"
#include "Questions.h"
#include "ReportsWindow.h"
#include "TestSupport.h"
#include "Timeline.h"
#include "TimelineWindow.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using overdue_test::AddDue;
using overdue_test::Books;
using quillo::ScopedClock;
using quillo::TContact;

namespace {
const QDate kToday(2026, 3, 10);

// Gathers the column-1 text of each top-level item, in tree order, so a test can compare the whole
// timeline, in order, with one list.
QStringList titles(QTreeWidget* aTree) {
    QStringList out;
    for (int i = 0; i < aTree->topLevelItemCount(); ++i) out << aTree->topLevelItem(i)->text(1);
    return out;
}

// Each test gets a fresh temporary folder and a real SMTPS test server. It also gets one open
// loan, "Duna", due two days before kToday at 10:00 and carrying a landline and a mobile. An
// overdue service is built over that register, and its mail transport points at the test server.
class TimelineWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Switched on before any window exists and switched off again in TearDown, so the setting
        // does not carry over into other tests.
        Questions::setHeadless(true);
        // A failed ASSERT here stops SetUp, and the server's own error text is printed with it.
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        books = std::make_unique<Books>(dir.filePath("dados"), 6, 6);
        TEmprestimo& e = AddDue(*books, "Duna", kToday.addDays(-2), "10:00:00");
        // The landline comes first and the mobile second; the WhatsApp test relies on the mobile
        // being picked even though it is not first.
        e.p_fones() << "(11) 3456-7890"
                    << "(11) 98765-4321";
        id = e.p_ID();
        // Saved before the service and windows are built, so the register on disk already holds
        // the loan; the correction test later rereads it from there.
        ASSERT_TRUE(books->loans.save());
        service = std::make_unique<TOverdueService>(books->loans, books->calendar);
        const TSmtpTransport t =
            overdue_test::TransportFor(server.port(), TestSmtpServer::user(),
                                       TestSmtpServer::password(), TestSmtpServer::certificate());
        // The transport is copied into the lambda, so every call the service makes returns the
        // same settings for the test server's port, user, password and certificate.
        service->set_p_Transport([t] { return t; });
    }
    void TearDown() override { Questions::setHeadless(false); }

    // Members are built in declaration order and destroyed in reverse, so the temporary folder
    // outlives the books and service that keep their files inside it.
    QTemporaryDir dir;
    TestSmtpServer server{"smtps"};
    quillo::test::LogCapture log;
    std::unique_ptr<Books> books;
    std::unique_ptr<TOverdueService> service;
    QString id;
};
}  // namespace

TEST_F(TimelineWindow, RemindsNowWithAnEditedTextAndShowsItAsSent) {
    ScopedClock clock(QDateTime(kToday, QTime(15, 0)));
    TfrmLinhaDoTempo window(books->loans, id, &books->calendar, service.get());
    auto* tree = window.findChild<QTreeWidget*>("trvLinhaDoTempo");
    // Before any action the timeline holds a single entry, the lending itself.
    EXPECT_EQ(titles(tree), QStringList{"Emprestado para Ana"});
    std::optional<quillo::TManualMail> proposed;
    // The asker records the proposed mail and returns a copy with an extra first line put before
    // the proposed body. That lets the test check both what was offered and what was really sent.
    window.set_p_RemindAsker([&](const quillo::TManualMail& aProposed) {
        proposed = aProposed;
        quillo::TManualMail m = aProposed;
        m.body = QStringList{"Ana, o Duna faz falta aqui!"} + aProposed.body;
        return std::optional(m);
    });
    window.findChild<QPushButton*>("btnLembrarAgora")->click();
    ASSERT_TRUE(proposed);
    EXPECT_EQ(proposed->to, QStringList{"ana@teste.local"});
    EXPECT_TRUE(proposed->body.join(u'\n').contains("Olá Ana, devolva"))
        << proposed->body.join(u'\n').toStdString();
    // Sending happens off the click. The test waits up to 30 s for the server to hold one message,
    // then up to 10 s for the status label to report it accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 30000));
    auto* status = window.findChild<QLabel*>("lblStatus");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains("aceito"); }, 10000))
        << status->text().toStdString();
    EXPECT_TRUE(server.parsed(0)["body"].toString().contains("o Duna faz falta aqui!"));
    // The manually sent reminder now follows the lending as the second timeline entry.
    EXPECT_EQ(titles(tree), (QStringList{"Emprestado para Ana", "Lembrete 1 por e-mail (manual)"}));
}

TEST_F(TimelineWindow, LogsACallWithAPromiseAndCorrectsItsNote) {
    ScopedClock clock(QDateTime(kToday, QTime(15, 0)));
    TfrmLinhaDoTempo window(books->loans, id, &books->calendar, service.get());
    auto* tree = window.findChild<QTreeWidget*>("trvLinhaDoTempo");
    // The asker answers with a call to the mobile, a one-line note and a promise four days after
    // kToday, 14/03/2026.
    window.set_p_ContactAsker([] {
        TContact c;
        c.kind = TContact::Kind::Call;
        c.phone = "(11) 98765-4321";
        c.text = {"disse que esqueceu"};
        c.promised = kToday.addDays(4);
        return std::optional(c);
    });
    window.findChild<QPushButton*>("btnRegistrarContato")->click();
    // The promise is stored on the loan itself, not only in the timeline.
    EXPECT_EQ(quillo::PromisedDate(*books->loans.byID(id)), kToday.addDays(4));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* call = tree->topLevelItem(1);
    EXPECT_EQ(call->text(1), "Ligação: (11) 98765-4321");
    // The correction acts on the selected entry, so the call is made current before the button is
    // pressed.
    tree->setCurrentItem(call);
    window.set_p_NoteAsker([](const QStringList& aNote) {
        EXPECT_EQ(aNote.first(), "disse que esqueceu");
        return std::optional(QStringList{"disse que devolve sexta"});
    });
    // The clock is moved to 16:00 before the correction is made.
    ScopedClock later(QDateTime(kToday, QTime(16, 0)));
    ASSERT_TRUE(window.findChild<QPushButton*>("btnCorrigir")->isEnabled());
    window.findChild<QPushButton*>("btnCorrigir")->click();
    // On disk: a fresh register reads the call, its promise and its correction.
    TEmprestimoManager again("Emprestimos", dir.filePath("dados"));
    again.initialize();
    ASSERT_GE(again.findByID(id), 0);
    again.p_EmprestimoAtu()->CobraCreate();
    const auto events = quillo::LoanTimeline(*again.p_EmprestimoAtu());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].text, QStringList{"disse que devolve sexta"});
    EXPECT_EQ(events[2].title, "Anotação corrigida");
}

TEST_F(TimelineWindow, OpensTheReminderInWhatsAppForTheMobileAndLogsIt) {
    // The desktop's opener, replaced by one that writes down what it was given.
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    const QString opened = dir.filePath("aberto.txt");
    QFile fake(bin + "/xdg-open");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    quillo::test::ScopedEnv path("PATH", bin + ":" + qEnvironmentVariable("PATH"));

    ScopedClock clock(QDateTime(kToday, QTime(15, 0)));
    TfrmLinhaDoTempo window(books->loans, id, &books->calendar, service.get());
    // Only the mobile is used. The punctuation of "(11) 98765-4321" is dropped and 55 is put in
    // front, which gives 5511987654321.
    EXPECT_EQ(window.whatsAppNumber(), "5511987654321");  // the landline is passed over
    window.findChild<QPushButton*>("btnWhatsApp")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(opened); }, 10000));
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString url = QString::fromUtf8(f.readAll());
    // The text is the reminder body in UTF-8 with percent-encoding, so "Olá Ana, devolva" appears
    // as Ol%C3%A1%20Ana%2C%20devolva.
    EXPECT_TRUE(url.startsWith("https://wa.me/5511987654321?text=Ol%C3%A1%20Ana%2C%20devolva"))
        << url.toStdString();
    const auto contacts = quillo::ContactsOf(*books->loans.byID(id));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].kind, TContact::Kind::WhatsApp);
    // Opening WhatsApp records one WhatsApp contact on the loan, and no mail reaches the server.
    EXPECT_EQ(server.count(), 0);
}

TEST(ReportsWindow, ListsMostFirstAndExportsATableAsCsv) {
    const QDate today(2026, 3, 20);
    std::vector<quillo::TLoanFact> facts;
    // Four returned loans are made, with "Livro Beta" lent twice. That puts Beta first in the
    // most-lent table with a count of 2, ahead of Alfa and Zeta with 1 each.
    for (const char* thing : {"Livro Alfa", "Livro Beta", "Livro Zeta", "Livro Beta"}) {
        quillo::TLoanFact f;
        f.alias = "ana";
        f.person = "Ana";
        f.thing = thing;
        f.lentOn = today.addDays(-3);
        f.returned = today;
        facts.push_back(f);
    }
    TfrmRelatorios window(facts, today);
    auto* most = window.findChild<QTableWidget*>("grdRelatorio0");
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->item(0, 0)->text(), "Livro Beta");
    EXPECT_EQ(most->item(0, 1)->text(), "2");
    QTemporaryDir dir;
    const QString file = dir.filePath("Mais emprestadas.csv");
    // The save asker returns a fixed path in a temporary folder, so no dialog is needed.
    window.set_p_SaveAsker([&](const QString&) { return file; });
    window.findChild<QPushButton*>("btnExportar0")->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CSV starts with the UTF-8 byte-order mark, has a header row, and ends every line with
    // CRLF, the last line included.
    EXPECT_EQ(f.readAll(),
              QByteArray("\xEF\xBB\xBF") +
                  "Coisa,Empréstimos\r\nLivro Beta,2\r\nLivro Alfa,1\r\nLivro Zeta,1\r\n");
    EXPECT_TRUE(window.findChild<QLabel*>("lblStatus")->text().startsWith("Gravado em "));
}
