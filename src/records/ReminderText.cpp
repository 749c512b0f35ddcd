/*
 * Builds the lines of a loan reminder: fixed templates with placeholders, concrete texts with
 * names already put in, and the filled text mailed for a loan. ReminderValues derives each
 * placeholder's value from the loan's tab-separated fields, its due date and its collection log.
 * FillPlaceholders puts those values into the loan's own text, and the courtesy reminder puts one
 * line of its own before it.
 */
#include "ReminderText.h"

#include "Loans.h"
#include "LocaleText.h"
#include "Routines.h"

#include <QRegularExpression>

using quillo::GetField;

namespace quillo {

QStringList ReminderTemplate() {
    return {QStringLiteral("De: {meu_nome}"),
            QStringLiteral("Para: {nome}"),
            QString(),
            QString(),
            QStringLiteral("Olá amigo!"),
            QString(),
            QStringLiteral("Lembra que eu te quillo {coisa}"),
            QStringLiteral("Agora é hora de devolver."),
            QString(),
            QStringLiteral("Aguardo!"),
            QStringLiteral("T+")};
}

QStringList ReminderFor(const QString& aParaDe, const QString& aUserName, const QString& aOtherName,
                        const QString& aThing) {
    // Only "De", in any case, gives the borrowed text, in which the user is the addressee; any
    // other value, empty included, gives the lent text.
    if (aParaDe.compare(QLatin1String("De"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Para: ") + aUserName,
                QStringLiteral("De: ") + aOtherName,
                QString(),
                QString(),
                QStringLiteral("Olá !"),
                QString(),
                QStringLiteral("Lembra que você emprestou ") + aThing,
                QStringLiteral("Pode ser hora de devolver."),
                QString(),
                QStringLiteral("Aguardo!"),
                QStringLiteral("T+")};
    return {QStringLiteral("De: ") + aUserName,
            QStringLiteral("Para: ") + aOtherName,
            QString(),
            QString(),
            QStringLiteral("Olá amigo!"),
            QString(),
            QStringLiteral("Lembra que eu te quillo ") + aThing,
            QStringLiteral("Agora é hora de devolver."),
            QString(),
            QStringLiteral("Aguardo!"),
            QStringLiteral("T+")};
}

QString ReminderPlaceholderHelp() {
    return QStringLiteral(
        "Preenchidos no envio: {meu_nome} {nome} {apelido} {coisa} {tipo} {emprestado_em} "
        "{vencimento} {dias_atraso} {lembrete}");
}

bool ModernizePlaceholders(QStringList& aText) {
    // Matching is case-sensitive, so "{quem}" is left as it is; QString::replace changes every
    // occurrence in the line.
    static const std::pair<QLatin1StringView, QLatin1StringView> kOld[] = {
        {QLatin1StringView("{Quem}"), QLatin1StringView("{meu_nome}")},
        {QLatin1StringView("{ParaQuem}"), QLatin1StringView("{nome}")},
        {QLatin1StringView("{Coisa}"), QLatin1StringView("{coisa}")},
    };
    bool changed = false;
    for (QString& line : aText)
        for (const auto& [from, to] : kOld)
            if (line.contains(from)) {
                line.replace(from, to);
                changed = true;
            }
    return changed;
}

QStringList FillPlaceholders(const QStringList& aText, const QMap<QString, QString>& aValues) {
    // A placeholder is a brace pair with no brace inside: in "{a{b}" only "{b}" matches.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    QStringList out;
    out.reserve(aText.size());
    for (const QString& line : aText) {
        QString filled;
        qsizetype from = 0;
        auto it = placeholder.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            filled += line.mid(from, m.capturedStart() - from);
            const auto value = aValues.constFind(m.captured(1));
            // Values go in as they are and are not searched again; "Oi {nome} {x}" with nome Ana
            // becomes "Oi Ana {x}".
            filled += value != aValues.cend() ? *value : m.captured();
            from = m.capturedEnd();
        }
        // The text after the last placeholder, or the whole line when there is none.
        filled += line.mid(from);
        out << filled;
    }
    return out;
}

QMap<QString, QString> ReminderValues(const TEmprestimo& aLoan, const QDate& aToday) {
    const QChar tab = u'\t';
    QMap<QString, QString> v;
    v[QStringLiteral("meu_nome")] = GetField(aLoan.p_Eu(), 2, tab);
    // The fallback to the first field is taken before the clearing below, so when both fields are
    // "None" the name ends empty.
    if (v[QStringLiteral("meu_nome")] == QLatin1String("None"))
        v[QStringLiteral("meu_nome")] = GetField(aLoan.p_Eu(), 1, tab);
    v[QStringLiteral("nome")] = GetField(aLoan.p_Quem(), 2, tab);
    v[QStringLiteral("apelido")] = GetField(aLoan.p_Quem(), 1, tab);
    v[QStringLiteral("tipo")] = GetField(aLoan.p_OQ(), 1, tab);
    v[QStringLiteral("coisa")] = GetField(aLoan.p_OQ(), 2, tab);
    for (const char* key : {"meu_nome", "nome", "apelido", "tipo", "coisa"})
        if (v[QLatin1String(key)] == QLatin1String("None")) v[QLatin1String(key)].clear();
    v[QStringLiteral("emprestado_em")] = aLoan.p_DataCad();
    // Open-ended loans have no due date, and a due-date text that does not parse gives none
    // either.
    const auto due = aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()
                         ? std::nullopt
                         : TextToDate(aLoan.p_DataAtrazo());
    v[QStringLiteral("vencimento")] = due ? ShortDateText(*due) : QString();
    v[QStringLiteral("dias_atraso")] =
        QString::number(due ? std::max<qint64>(0, due->daysTo(aToday)) : 0);
    int sent = 0;
    if (const TCobrancaManager* log = aLoan.p_CobrancaManager())
        for (const auto& c : log->cobrancas())
            if (c->p_EmailEnviado()) ++sent;
    // Counted from the log's entries whose mail went out: none sent, or no log at all, gives 1.
    v[QStringLiteral("lembrete")] = QString::number(sent + 1);
    return v;
}

QStringList ReminderToSend(const TEmprestimo& aLoan, const QDate& aToday) {
    return FillPlaceholders(aLoan.p_CobraEmailText(), ReminderValues(aLoan, aToday));
}

QStringList CourtesyReminderToSend(const TEmprestimo& aLoan, const QDate& aToday) {
    // The values are computed once and serve both the courtesy line and the loan's text; a blank
    // line separates the two.
    const QMap<QString, QString> values = ReminderValues(aLoan, aToday);
    return FillPlaceholders({QStringLiteral("Lembrete: o prazo de devolução de {coisa} termina em "
                                            "{vencimento}."),
                             QString()},
                            values) +
           FillPlaceholders(aLoan.p_CobraEmailText(), values);
}

}  // namespace quillo
