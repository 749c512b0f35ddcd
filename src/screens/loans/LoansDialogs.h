// The small windows of the loans screen: the pick list "Visualização em lista", the note
// and photos of a return, and the new due date of an extension.
#pragma once

#include <QDate>
#include <QStringList>

#include <optional>

class QWidget;

// What the user says when a thing comes back.
struct TReturnNote {
    QStringList note;
    QStringList photos;
    bool mistake = false;  // "Registrado por engano": there was no loan
};

// A new due date for a loan, and whether to tell the other person by mail.
struct TExtension {
    QDate due;
    bool mail = false;
};

namespace quillo {

// The position picked, or -1 for "Cancelar" or a closed window.
int PickFromList(QWidget* aParent, const QStringList& aItems);
// nullopt when the user gives up the return.
std::optional<TReturnNote> AskReturnNote(QWidget* aParent, const QString& aThing);
// A new date, or a number of days added to aDue; nullopt when cancelled.
std::optional<TExtension> AskNewDue(QWidget* aParent, const QDate& aDue, const QDate& aToday);

}  // namespace quillo
