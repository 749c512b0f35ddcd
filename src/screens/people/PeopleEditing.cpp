/*
 * Holds the people screen's rules that need no window. Contact notes are packed into one grid cell
 * with "|" and unpacked again, and a chosen photo gets an enciphered file name in the photo
 * folder. The loan documents are searched, and rewritten when a person is renamed or a bounced
 * e-mail address is replaced. The loan functions work on the loans manager passed in and save it
 * only when a loan changed. The history document is opened from the data folder only while
 * renaming.
 */
#include "PeopleEditing.h"

#include "AddressMarks.h"
#include "People.h"

#include "Ciphers.h"
#include "Loans.h"
#include "Routines.h"

#include <QFileInfo>

using quillo::CryptText;
using quillo::FixTrailingChar;
using quillo::GetField;

namespace people {

namespace {
// Two hexadecimal digits a byte, plus the random byte: 100 characters of a name stay far
// below the file systems' limit of 255 bytes.
constexpr qsizetype kMaxEncipheredName = 100;

// Both parts must match, ignoring case, so a loan naming the same alias with another name is not
// the same person.
bool samePerson(const QString& aParty, const QString& aNome, const QString& aApelido) {
    // Loans name a person as alias, TAB, name.
    return GetField(aParty, 1, u'\t').compare(aApelido, Qt::CaseInsensitive) == 0 &&
           GetField(aParty, 2, u'\t').compare(aNome, Qt::CaseInsensitive) == 0;
}
}  // namespace

// Example: ["a", "", "b"] gives "a||b|". Every line, the last one included, is followed by "|",
// and an empty list gives an empty cell.
QString NotesCell(const QStringList& aLines) {
    QString cell;
    for (const QString& line : aLines) cell += line + u'|';
    return cell;
}

// Example: "a|None|b|" loses its last "|" and splits into ["a", "", "b"]. The result always has at
// least one line, so NotesLines(NotesCell({})) is a single empty line.
QStringList NotesLines(const QString& aCell) {
    if (aCell.isEmpty()) return {QString()};
    QString cell = aCell;
    if (cell.endsWith(u'|')) cell.chop(1);
    QStringList lines = cell.split(u'|');
    for (QString& line : lines)
        if (line == QLatin1StringView("None")) line.clear();
    return lines;
}

QString PhotoStorePath(const QString& aPhotoFolder, const QString& aChosenFile) {
    // Only the file name is enciphered, never its folder, and it is cut to kMaxEncipheredName
    // characters first.
    const QString name = QFileInfo(aChosenFile).fileName().left(kMaxEncipheredName);
    return FixTrailingChar(aPhotoFolder, u'/', true) +
           CryptText(QStringLiteral("C"), name, quillo::Ciphers().photoSuffix) +
           QStringLiteral(".jpg");
}

// Deleted and returned loans are skipped, and the person matches as either party of a loan.
bool HasOpenLoans(const TEmprestimoManager& aLoans, const QString& aNome, const QString& aApelido) {
    for (const auto& loan : aLoans.p_Emprestimos()) {
        if (loan->p_Deleted() || loan->p_Devolvido()) continue;
        if (samePerson(loan->p_Quem(), aNome, aApelido) ||
            samePerson(loan->p_Eu(), aNome, aApelido))
            return true;
    }
    return false;
}

bool RenameInLoans(TEmprestimoManager& aLoans, const QString& aDataFolder, const QString& aOldNome,
                   const QString& aOldApelido, const QString& aNome, const QString& aApelido) {
    // The result is only ever and-ed. Example: the open loans fail to save but the history saves,
    // and the result is still false.
    bool saved = true;
    if (aLoans.renamePerson(aOldApelido, aOldNome, aApelido, aNome) > 0) saved = aLoans.save();
    TEmprestimoManager history(QStringLiteral("EmprestimosHist"), aDataFolder);
    // Without a history document there are no returned loans to rename, so the open loans' result
    // stands.
    if (!QFileInfo::exists(history.documentFileName())) return saved;
    // Only the loans change: the collection logs of the returned loans are not read.
    history.set_p_LogLoading(TLogLoading::Lazy);
    history.initialize();
    if (history.renamePerson(aOldApelido, aOldNome, aApelido, aNome) > 0)
        saved = history.save() && saved;
    return saved;
}

QStringList PersonAddresses(const TPessData& aPerson) {
    QStringList out;
    const auto add = [&](const QString& a) {
        const QString address = a.trimmed().toLower();
        if (address.contains(u'@') && !out.contains(address)) out << address;
    };
    add(aPerson.p_Email());
    for (const auto& c : aPerson.contatos())
        if (!c->p_Deleted()) add(c->p_ID());
    return out;
}

QStringList CorrectBouncedAddresses(TEmprestimoManager& aLoans, const QString& aDataFolder,
                                    const QString& aApelido, const QStringList& aBefore,
                                    const QStringList& aAfter, const QString& aNewAddress,
                                    bool* aSaved) {
    // aSaved starts true and is rewritten only when a loan changed, so when nothing changed
    // nothing was saved and nothing failed.
    if (aSaved) *aSaved = true;
    quillo::TAddressMarks marks(aDataFolder);
    QStringList corrected;
    for (const QString& old : aBefore)
        if (!aAfter.contains(old) && marks.find(old) && marks.clear(old)) corrected << old;
    if (corrected.isEmpty()) return corrected;
    bool changed = false;
    const QString fresh = aNewAddress.trimmed();
    for (const auto& loan : aLoans.p_Emprestimos()) {
        // Only live loans whose other party's first tab field is the alias are touched, compared
        // ignoring case.
        if (loan->p_Deleted() ||
            loan->p_Quem().section(u'\t', 0, 0).compare(aApelido, Qt::CaseInsensitive) != 0)
            continue;
        QStringList& emails = loan->p_Emails();
        // Walks backwards so that removeAt does not skip the next entry. Example: ["old@x",
        // "new@x"] with old@x corrected and new@x as the new address. new@x is already listed, so
        // old@x is removed, leaving ["new@x"]. With no new address it is removed as well.
        for (qsizetype i = emails.size() - 1; i >= 0; --i) {
            if (!corrected.contains(emails.at(i).trimmed().toLower())) continue;
            changed = true;
            const bool has = std::any_of(emails.begin(), emails.end(), [&](const QString& e) {
                return e.trimmed().compare(fresh, Qt::CaseInsensitive) == 0;
            });
            if (fresh.isEmpty() || has)
                emails.removeAt(i);
            else
                emails[i] = fresh;
        }
    }
    if (changed && aSaved) *aSaved = aLoans.save();
    return corrected;
}

}  // namespace people
