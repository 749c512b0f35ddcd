// The reminder text of a loan: the template, the concrete text for a chosen thing and
// direction, and the placeholders filled in when a reminder goes out.
#pragma once

#include <QDate>
#include <QMap>
#include <QStringList>

class TEmprestimo;

namespace quillo {

// The text the reminder memo starts from.
QStringList ReminderTemplate();
// The text once a thing is chosen: aParaDe "Para" (lent) or "De" (borrowed).
QStringList ReminderFor(const QString& aParaDe, const QString& aUserName, const QString& aOtherName,
                        const QString& aThing);
// The line under the memo that lists the placeholders.
QString ReminderPlaceholderHelp();

// Texts written before the placeholders were one set name the people and the thing as
// {Quem}, {ParaQuem} and {Coisa}: they become {meu_nome}, {nome} and {coisa}. True when
// anything changed.
bool ModernizePlaceholders(QStringList& aText);

// Replaces each {name} whose name is in aValues; any other {…} stays as typed.
QStringList FillPlaceholders(const QStringList& aText, const QMap<QString, QString>& aValues);
// The values of a loan's placeholders on aToday: meu_nome (the user's name), nome, apelido,
// coisa, tipo, emprestado_em,
// vencimento (empty for an open-ended loan), dias_atraso (0 when not yet due) and lembrete
// (reminders already mailed, plus one).
QMap<QString, QString> ReminderValues(const TEmprestimo& aLoan, const QDate& aToday);
// The loan's reminder text as it is mailed on aToday.
QStringList ReminderToSend(const TEmprestimo& aLoan, const QDate& aToday);
// The reminder mailed before the due date: a line of our own saying when the term ends, then
// the loan's text.
QStringList CourtesyReminderToSend(const TEmprestimo& aLoan, const QDate& aToday);

}  // namespace quillo
