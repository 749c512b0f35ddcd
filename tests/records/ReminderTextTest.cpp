// The reminder text's placeholders, filled when a reminder goes out.
#include "Clock.h"
#include "Loans.h"
#include "ReminderText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ReminderText, PlaceholdersAreFilledAndUnknownOnesStayAsTyped) {
    const QMap<QString, QString> values{
        {"nome", "Ana Maria"}, {"coisa", "Dom Casmurro"}, {"vencimento", ""}};
    struct Case {
        const char* typed;
        const char* sent;
    };
    const Case cases[] = {
        {"Oi {nome}!", "Oi Ana Maria!"},
        {"{coisa}{coisa}", "Dom CasmurroDom Casmurro"},
        {"até {vencimento}.", "até ."},
        {"{Nome} {desconhecido} {} {nome", "{Nome} {desconhecido} {} {nome"},
        {"{{nome}}", "{Ana Maria}"},
        {"sem nada", "sem nada"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quillo::FillPlaceholders({QString::fromUtf8(c.typed)}, values),
                  QStringList{QString::fromUtf8(c.sent)})
            << c.typed;
}

TEST(ReminderText, ALoanGivesItsValuesOnTheDayOfSending) {
    QTemporaryDir dir;
    TEmprestimoManager loans(QStringLiteral("Emprestimos"), dir.path());
    loans.EmprestimoIns();
    TEmprestimo& e = *loans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJoana");
    e.set_p_Quem("ana\tAna Maria");
    e.set_p_OQ("Livro\tDom Casmurro");
    e.set_p_DataCad("01/03/2015");
    e.set_p_HoraCad("09:00:00");
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo("08/03/2015");
    e.set_p_DataAtrazo("08/03/2015");
    e.CobraCreate();
    e.p_CobrancaManager()->CobrancaIns("08/03/2015");
    e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
    e.p_CobrancaManager()->CobrancaIns("09/03/2015");  // a call only: not a mailed reminder
    e.p_CobrancaManager()->p_CobrancaAtu()->set_p_FonemaRegistrado(true);
    struct Case {
        QDate today;
        const char* dias;
    };
    for (const Case& c : {Case{QDate(2015, 3, 5), "0"}, Case{QDate(2015, 3, 8), "0"},
                          Case{QDate(2015, 3, 11), "3"}}) {
        const auto v = quillo::ReminderValues(e, c.today);
        EXPECT_EQ(v["nome"], "Ana Maria");
        EXPECT_EQ(v["apelido"], "ana");
        EXPECT_EQ(v["coisa"], "Dom Casmurro");
        EXPECT_EQ(v["tipo"], "Livro");
        EXPECT_EQ(v["emprestado_em"], "01/03/2015");
        EXPECT_EQ(v["vencimento"], "08/03/2015");
        EXPECT_EQ(v["dias_atraso"], c.dias);
        EXPECT_EQ(v["lembrete"], "2");
    }
    e.set_p_CobraQuando(TEmprestimo::Indeterminado());
    const auto open = quillo::ReminderValues(e, QDate(2015, 3, 11));
    EXPECT_EQ(open["vencimento"], "");
    EXPECT_EQ(open["dias_atraso"], "0");
}
