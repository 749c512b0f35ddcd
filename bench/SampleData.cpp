/*
 * Writes sample registers into a folder for the benchmarks: things, people and loans, each built
 * in memory, one record at a time, and saved once at the end. All names come from the index
 * helpers, so loan i names thing i of type i % 20 and the person at i % aPeople, which matches the
 * records the other two writers create. Each writer creates the folder first. Each insert is
 * followed by edits through the matching current-record accessor.
 */
#include "SampleData.h"

#include "Loans.h"
#include "People.h"
#include "Things.h"

#include <QDate>
#include <QDir>
#include <QTime>

namespace quillo::bench {

QString SampleThing(int aIndex) {
    return QStringLiteral("Coisa %1").arg(aIndex);
}
// Types cycle through twenty values: index 45 gives "Tipo 5".
QString SampleType(int aIndex) {
    return QStringLiteral("Tipo %1").arg(aIndex % 20);
}
QString SampleAlias(int aIndex) {
    return QStringLiteral("p%1").arg(aIndex);
}

void WriteSampleThings(const QString& aDir, int aCount) {
    QDir().mkpath(aDir);
    TCoisaManager coisas(aDir);
    for (int i = 0; i < aCount; ++i) {
        coisas.coisaIns(SampleThing(i), SampleType(i));
        coisas.p_coisaAtu()->p_Itens() << "capa"
                                       << "manual";
        coisas.p_coisaAtu()->p_Estado() << "bom";
    }
    coisas.save();
}

void WriteSamplePeople(const QString& aDir, int aCount) {
    QDir().mkpath(aDir);
    TPessFile pessoas(aDir, "Pessoas");
    for (int i = 0; i < aCount; ++i) {
        pessoas.pessInsert(QStringLiteral("Pessoa %1").arg(i), SampleAlias(i));
        pessoas.p_Pessoa()->EnderInsert("Casa");
        pessoas.p_Pessoa()->p_EnderAtu()->set_p_Rua("Rua A");
        pessoas.p_Pessoa()->ContatoInsert("Celular");
        pessoas.p_Pessoa()->p_ContatoAtu()->set_p_ID("5555");
    }
    pessoas.save();
}

void WriteSampleLoans(const QString& aDir, int aCount, int aPeople) {
    QDir().mkpath(aDir);
    TEmprestimoManager loans("Emprestimos", aDir);
    const QDate start(2015, 3, 7);
    for (int i = 0; i < aCount; ++i) {
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("eu\tEu");
        // With aPeople at zero or below, each loan names the person with its own index. Otherwise,
        // for example, i = 12 and aPeople = 10 give "p2".
        e.set_p_Quem(SampleAlias(aPeople > 0 ? i % aPeople : i) + "\tPessoa");
        e.set_p_OQ(SampleType(i) + '\t' + SampleThing(i));
        e.set_p_DataCad(start.addDays(i % 365).toString("dd/MM/yyyy"));
        // Hour i % 24, minute i % 60, second (i / 60) % 60: i = 125 gives 05:05:02.
        e.set_p_HoraCad(QTime(i % 24, i % 60, (i / 60) % 60).toString("HH:mm:ss"));
        e.set_p_CobraQuando("Dias");
        e.p_DatasCobranca() << start.addDays(i % 30).toString("dd/MM/yyyy");
        // CobraCreate comes before p_CobrancaManager() is used. The log gets one entry on the
        // loan's first reminder date (start plus i % 30 days), marked as e-mailed.
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns(e.p_DatasCobranca().first());
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
    }
    loans.save();
}

}  // namespace quillo::bench
