/*
 * Turns a loan into the keys of its document section and into text that can be compared.
 * WriteLoanSection fixes the order and types of the keys. writtenKeys records that layout once by
 * writing a blank loan into a scratch document in memory, and IsLoanSectionAsWritten checks a
 * section read back against it. LoanSectionFields flattens the same values into one list, so two
 * loans can be compared without writing either. LoanFields and ChangedFields give the readable
 * form and the names of the fields that differ between two such forms.
 */
#include "LoanSections.h"

#include "Conflicts.h"
#include "Document.h"
#include "DocumentKey.h"
#include "DocumentSection.h"
#include "LoanExtras.h"
#include "Loans.h"

#include <utility>
#include <vector>

#include <algorithm>

namespace quillo {

namespace {
const QString kNone = QStringLiteral("None");

// The keys every written section has, names and types in order, the extra keys left out:
// read from a section written into a document in memory, so it always follows
// WriteLoanSection.
const std::vector<std::pair<QString, TKeyType>>& writtenKeys() {
    // A function-local static, so the scratch write runs only on the first call. C++ initializes
    // it once, even when callers arrive together.
    static const std::vector<std::pair<QString, TKeyType>> keys = [] {
        TIniManager scratch(QString(), QStringList{}, QStringLiteral("Emprestimos"),
                            QStringLiteral(".empst"));
        TEmprestimo loan;
        // The section is named after the identifier, so one is needed. Every other value stays at
        // its default.
        loan.set_p_ID(QStringLiteral("x"));
        WriteLoanSection(scratch, loan);
        std::vector<std::pair<QString, TKeyType>> list;
        // If no section came out of the write, the list stays empty.
        if (scratch.GetSection(QStringLiteral("x")))
            for (const auto& k : scratch.p_Section()->keys())
                list.emplace_back(k->p_Nome(), k->p_Type());
        return list;
    }();
    return keys;
}
}  // namespace

// Keys go in a fixed order: twelve text keys, the flags, the two counts as ints, the six lists,
// then each non-empty extra in LoanExtraKeys order. writtenKeys and LoanSectionFields rely on this
// order, so a key added, moved or retyped here changes what counts as a section already as
// written.
void WriteLoanSection(TIniManager& d, const TEmprestimo& e) {
    // The section name is the loan's current identifier, so two loans with one identifier write
    // into the same section.
    const QString& s = e.p_ID();
    auto text = [&](const char* key, const QString& v) {
        d.WriteKey(s, QLatin1StringView(key), v, ktString, kNone);
    };
    auto flag = [&](const char* key, bool v) {
        d.WriteKey(s, QLatin1StringView(key), v, ktBool, kNone);
    };
    auto mult = [&](const char* key, const QStringList& v) {
        d.WriteMult(s, QLatin1StringView(key), v, kNone);
    };
    text("ID", e.p_ID());
    text("EU", e.p_Eu());
    text("PQuem", e.p_Quem());
    text("ParaDe", e.p_ParaDe());
    text("OQ", e.p_OQ());
    text("DataCad", e.p_DataCad());
    text("HoraCad", e.p_HoraCad());
    text("MyMail", e.p_MyMail());
    text("CobraQuando", e.p_CobraQuando());
    text("CobraQuandoTempo", e.p_CobraQuandoTempo());
    text("HoraEnvio", e.p_CobraHoraEnvio());
    text("DataAtrazo", e.p_DataAtrazo());
    flag("Devolvido", e.p_Devolvido());
    flag("CobraAuto", e.p_CobraAuto());
    flag("CobraEmail", e.p_CobraEmail());
    flag("CobraTel", e.p_CobraTel());
    flag("Atrazado", e.p_AtrazadoFlag());
    // Written directly rather than through text(), so their key type is ktInt. This is the type
    // writtenKeys records for them.
    d.WriteKey(s, QStringLiteral("CobraECVezes"), e.p_CobraECVezes(), ktInt, kNone);
    d.WriteKey(s, QStringLiteral("CobraECInterval"), e.p_CobraECInterval(), ktInt, kNone);
    mult("EmailText", e.p_CobraEmailText());
    mult("Emails", e.p_Emails());
    mult("Fones", e.p_fones());
    mult("DatasCobra", e.p_DatasCobranca());
    mult("Estado", e.p_Estado());
    mult("Itens", e.p_Items());
    flag("Devolvido", e.p_Devolvido());
    // Extras come after every classic key and only when they hold lines. A loan that gains or
    // loses one therefore gets a different key list, and LoanSectionFields records that list in
    // its first element.
    for (const QString& key : quillo::LoanExtraKeys())
        if (const QStringList lines = e.p_Extra(key); !lines.isEmpty())
            d.WriteMult(s, key, lines, kNone);
}

// The list holds, in order: the names of the non-empty extras joined by commas, the twelve texts,
// the flags packed into one digit string, the two counts, each list as its length followed by its
// lines, and each extra the same way. The length prefix keeps the boundaries: lists {"a"} and
// {"b"} give "1","a","1","b", while {"a","b"} and {} give "2","a","b","0".
QStringList LoanSectionFields(const TEmprestimo& e) {
    QStringList extras;  // the keys the section has beyond the classic ones
    for (const QString& key : quillo::LoanExtraKeys())
        if (!e.p_Extra(key).isEmpty()) extras << key;
    // The flags go in the order Devolvido, CobraAuto, CobraEmail, CobraTel, Atrazado. A returned
    // loan with automatic e-mail reminders and no phone gives "11100".
    QStringList f{extras.join(u','),
                  e.p_ID(),
                  e.p_Eu(),
                  e.p_Quem(),
                  e.p_ParaDe(),
                  e.p_OQ(),
                  e.p_DataCad(),
                  e.p_HoraCad(),
                  e.p_MyMail(),
                  e.p_CobraQuando(),
                  e.p_CobraQuandoTempo(),
                  e.p_CobraHoraEnvio(),
                  e.p_DataAtrazo(),
                  QString::number(int(e.p_Devolvido())) + QString::number(int(e.p_CobraAuto())) +
                      QString::number(int(e.p_CobraEmail())) +
                      QString::number(int(e.p_CobraTel())) +
                      QString::number(int(e.p_AtrazadoFlag())),
                  QString::number(e.p_CobraECVezes()),
                  QString::number(e.p_CobraECInterval())};
    // Same order as WriteLoanSection writes the lists: EmailText, Emails, Fones, DatasCobra,
    // Estado, Itens.
    for (const QStringList* lines : {&e.p_CobraEmailText(), &e.p_Emails(), &e.p_fones(),
                                     &e.p_DatasCobranca(), &e.p_Estado(), &e.p_Items()})
        f << QString::number(lines->size()) << *lines;
    for (const QString& key : extras) {
        const QStringList lines = e.p_Extra(key);
        f << QString::number(lines.size()) << lines;
    }
    return f;
}

QStringList LoanFields(const TEmprestimo& e, bool aExtras) {
    QStringList out;
    // Tabs in the thing's text become spaces, so the type and the identifier show on one readable
    // line.
    AddField(out, QStringLiteral("Coisa"), QString(e.p_OQ()).replace(u'\t', u' '));
    // Takes the text from the second tab-separated part to the end: "alias\tfull name" shows "full
    // name".
    AddField(out, QStringLiteral("Com"), e.p_Quem().section(u'\t', 1));
    AddField(out, QStringLiteral("Direção"),
             e.p_ParaDe() == QLatin1StringView("De") ? QStringLiteral("Tomado")
                                                     : QStringLiteral("Emprestado"));
    AddField(out, QStringLiteral("Emprestado em"), e.p_DataCad() + u' ' + e.p_HoraCad());
    AddField(out, QStringLiteral("Cobrança"), e.p_CobraQuando() + u' ' + e.p_CobraQuandoTempo());
    AddField(out, QStringLiteral("Vence em"), e.p_DataAtrazo());
    AddField(out, QStringLiteral("Devolvido"),
             e.p_Devolvido() ? QStringLiteral("Sim") : QStringLiteral("Não"));
    AddField(out, QStringLiteral("Itens"), e.p_Items());
    AddField(out, QStringLiteral("Estado"), e.p_Estado());
    AddField(out, QStringLiteral("E-mails"), e.p_Emails());
    AddField(out, QStringLiteral("Telefones"), e.p_fones());
    AddField(out, QStringLiteral("Datas de cobrança"), e.p_DatasCobranca());
    AddField(out, QStringLiteral("Texto da cobrança"), e.p_CobraEmailText());
    // With aExtras false, the extras are left out entirely, whatever they hold.
    if (aExtras)
        for (const QString& key : LoanExtraKeys())
            if (!e.p_Extra(key).isEmpty()) AddField(out, key, e.p_Extra(key));
    return out;
}

// Both lists are grouped into fields. A field of aAfter is reported when aBefore has no field of
// that name, or when its lines differ. A field present only in aBefore is never reported. With
// duplicate names, the comparison uses the first match in aBefore.
QStringList ChangedFields(const QStringList& aBefore, const QStringList& aAfter) {
    // A field is its "Name: value" line and the indented lines under it.
    auto groups = [](const QStringList& aLines) {
        std::vector<std::pair<QString, QStringList>> out;
        for (const QString& line : aLines) {
            // An indented line that comes before any field line starts a group of its own, because
            // out is still empty.
            if (line.startsWith(u' ') && !out.empty())
                out.back().second << line;
            else
                out.push_back({line.section(u':', 0, 0), {line}});
        }
        return out;
    };
    const auto before = groups(aBefore), after = groups(aAfter);
    QStringList changed;
    for (const auto& group : after) {
        const QString& name = group.first;
        if (name == QStringLiteral("Datas de cobrança")) continue;
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const auto& g) { return g.first == name; });
        if (old == before.end() || old->second != group.second) changed << name;
    }
    return changed;
}

bool IsLoanSectionAsWritten(const TIniSection& aSection, const TEmprestimo& aLoan) {
    std::vector<std::pair<QString, TKeyType>> expected = writtenKeys();
    // Extras are appended as ktMult in LoanExtraKeys order, just as WriteLoanSection appends them
    // after the classic keys.
    for (const QString& key : quillo::LoanExtraKeys())
        if (!aLoan.p_Extra(key).isEmpty()) expected.emplace_back(key, ktMult);
    const auto& keys = aSection.keys();
    // A section with header lines, a section marked deleted or a different key count fails before
    // any key is compared.
    if (aSection.p_HeaderCount() != 0 || aSection.p_Deleted() || keys.size() != expected.size())
        return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const TIniKey& k = *keys[i];
        // Each key must match by position in name and type, and must be neither deleted nor kept
        // unconverted.
        if (k.p_Nome() != expected[i].first || k.p_Type() != expected[i].second || k.p_Deleted() ||
            k.p_KeepsUnconverted())
            return false;
    }
    return true;
}

}  // namespace quillo
