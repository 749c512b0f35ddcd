// How a loan is written as a section of its register's document, and whether a section read
// back is exactly what writing its loan would give (so that it need not be written again).
#pragma once

#include <QStringList>

class TEmprestimo;
class TIniManager;
class TIniSection;

namespace quillo {

// Writes the loan's keys, in the document's order, into the section named by its identifier.
void WriteLoanSection(TIniManager& aDocument, const TEmprestimo& aLoan);

// Every value WriteLoanSection writes, as text: equal lists write equal sections. The first
// names the keys the section has beyond the classic ones: when it differs, writing into
// the section is not enough, the keys would stand in another order.
QStringList LoanSectionFields(const TEmprestimo& aLoan);

// The loan as lines a person reads, as the conflicts window shows it ("Campo: valor").
// aExtras: with the keys of our own beyond the classic ones, as stored.
QStringList LoanFields(const TEmprestimo& aLoan, bool aExtras = true);
// The names of the fields whose lines differ between two LoanFields, in their order; the
// collection dates, which the program books by itself, left out.
QStringList ChangedFields(const QStringList& aBefore, const QStringList& aAfter);

// Whether the section holds exactly the keys WriteLoanSection writes for aLoan (read from
// it), with their names and types, in its order, no header, and every value as its type
// reads it: writing the loan into it again changes only values.
bool IsLoanSectionAsWritten(const TIniSection& aSection, const TEmprestimo& aLoan);

}  // namespace quillo
