// The reminder text's placeholders, filled when a reminder goes out.
#include "Clock.h"
#include "Loans.h"
#include "ReminderText.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Dom Casmurro, lent by Joana (jo) to Ana Maria (ana) on 01/03/2015.
TEmprestimo& DomCasmurroForAna(TEmprestimoManager& aLoans) {
    // Fills a fresh loan through the current-loan cursor. Each party is "nickname\tname" and the
    // thing is "type\tidentification"; ReminderValues splits these into apelido/nome, meu_nome and
    // tipo/coisa.
    aLoans.EmprestimoIns();
    TEmprestimo& e = *aLoans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJoana");
    e.set_p_Quem("ana\tAna Maria");
    e.set_p_OQ("Livro\tDom Casmurro");
    e.set_p_DataCad("01/03/2015");
    e.set_p_HoraCad("09:00:00");
    return e;
}
}  // namespace

// Names match with exact case, so {Nome} stays as typed, as do unknown names, empty braces and an
// unclosed brace. In "{{nome}}" only the inner pair is a placeholder, giving "{Ana Maria}". A
// known name with an empty value, such as vencimento, is replaced by nothing.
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
    TEmprestimo& e = DomCasmurroForAna(loans);
    // With DataDeVencimento the due date is taken from CobraQuandoTempo. Under Indeterminado,
    // further down, vencimento comes out empty and dias_atraso "0".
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
    // dias_atraso counts days past the 08/03/2015 due date and never goes below zero: 05/03 gives
    // 0, the due day itself 0, and 11/03 gives 3.
    for (const Case& c : {Case{QDate(2015, 3, 5), "0"}, Case{QDate(2015, 3, 8), "0"},
                          Case{QDate(2015, 3, 11), "3"}}) {
        const auto v = quillo::ReminderValues(e, c.today);
        EXPECT_EQ(v["meu_nome"], "Joana");
        EXPECT_EQ(v["nome"], "Ana Maria");
        EXPECT_EQ(v["apelido"], "ana");
        EXPECT_EQ(v["coisa"], "Dom Casmurro");
        EXPECT_EQ(v["tipo"], "Livro");
        EXPECT_EQ(v["emprestado_em"], "01/03/2015");
        EXPECT_EQ(v["vencimento"], "08/03/2015");
        EXPECT_EQ(v["dias_atraso"], c.dias);
        // With one entry mailed and one only phoned, lembrete is "2" on every day tried.
        EXPECT_EQ(v["lembrete"], "2");
    }
    e.set_p_CobraQuando(TEmprestimo::Indeterminado());
    const auto open = quillo::ReminderValues(e, QDate(2015, 3, 11));
    EXPECT_EQ(open["vencimento"], "");
    EXPECT_EQ(open["dias_atraso"], "0");
}

// The template, the hint and what a sending fills are one set of placeholders: every one the
// template uses is filled, and texts in the older names are read in the new ones.
TEST(ReminderText, TheTemplateUsesOnlyTheHintsPlaceholdersAndOlderTextsAreConverted) {
    QTemporaryDir dir;
    {
        TEmprestimoManager loans(QStringLiteral("Emprestimos"), dir.path());
        loans.initialize();
        TEmprestimo& e = DomCasmurroForAna(loans);
        e.set_p_CobraQuando(TEmprestimo::Indeterminado());
        // The older names {Quem}, {ParaQuem} and {Coisa} are saved as typed. After the reload they
        // must read as {meu_nome}, {nome} and {coisa}, while the already-new {nome} is left as it
        // is.
        e.p_CobraEmailText() = {"De: {Quem}", "Para: {ParaQuem}", "Devolve {Coisa}, {nome}?"};
        ASSERT_TRUE(loans.save());
    }
    TEmprestimoManager loans(QStringLiteral("Emprestimos"), dir.path());
    loans.initialize();
    ASSERT_EQ(loans.p_Count(), 1);
    const TEmprestimo& e = *loans.p_Emprestimos().front();
    EXPECT_EQ(e.p_CobraEmailText(),
              (QStringList{"De: {meu_nome}", "Para: {nome}", "Devolve {coisa}, {nome}?"}));
    // ReminderToSend fills the converted text with this loan's values for the given day.
    EXPECT_EQ(quillo::ReminderToSend(e, QDate(2015, 3, 11)),
              (QStringList{"De: Joana", "Para: Ana Maria", "Devolve Dom Casmurro, Ana Maria?"}));

    const QString hint = quillo::ReminderPlaceholderHelp();
    const auto values = quillo::ReminderValues(e, QDate(2015, 3, 11));
    // Captures the name inside one pair of braces with no brace within. Each placeholder the
    // template uses is then checked against both the hint text and the keys of the values map.
    static const QRegularExpression used(QStringLiteral("\\{([^{}]*)\\}"));
    for (const QString& line : quillo::ReminderTemplate())
        for (auto it = used.globalMatch(line); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(hint.contains(u'{' + name + u'}')) << name.toStdString();
            EXPECT_TRUE(values.contains(name)) << name.toStdString();
        }
    // After filling, no brace remains at all. So the template uses no name that the values lack
    // and holds no literal brace.
    EXPECT_FALSE(
        quillo::FillPlaceholders(quillo::ReminderTemplate(), values).join(u' ').contains(u'{'));
}
