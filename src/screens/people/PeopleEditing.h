// Window-free rules of the people screen: the notes cell of the contact grid, the stored name of a
// person's photo, and whether a person still has open loans.
#pragma once

#include <QString>
#include <QStringList>

class TEmprestimoManager;
class TPessData;

namespace people {

// The grid cell of a contact's notes: each line followed by "|".
QString NotesCell(const QStringList& aLines);
// The notes of a grid cell: split at "|", a part reading "None" is an empty line, an empty
// cell is one empty line.
QStringList NotesLines(const QString& aCell);

// Where a chosen photo is stored: the photo folder, the file's name enciphered with the
// photo key suffix, ".jpg". The cipher starts from a random byte, so the name differs each
// time. Very long names are cut before enciphering, so the stored name stays a valid one.
QString PhotoStorePath(const QString& aPhotoFolder, const QString& aChosenFile);

// Whether an open loan (not returned) names the person, as the other party or as the user.
bool HasOpenLoans(const TEmprestimoManager& aLoans, const QString& aNome, const QString& aApelido);

// Carries a renamed person over to the open loans (aLoans, saved when one changed) and to the
// returned ones in the history document of aDataFolder, so that no loan keeps naming someone who
// no longer exists. False when a document could not be saved.
bool RenameInLoans(TEmprestimoManager& aLoans, const QString& aDataFolder, const QString& aOldNome,
                   const QString& aOldApelido, const QString& aNome, const QString& aApelido);

// The person's mail addresses: the personal e-mail and every contact that is an address, lower
// case, each once.
QStringList PersonAddresses(const TPessData& aPerson);

// The person's addresses changed from aBefore to aAfter: each address that bounced (marked in
// the data folder) and is gone is taken as corrected. Its mark is cleared, and the open loans of
// the person (by alias) that still mail it mail aNewAddress instead (aLoans saved when one
// changed). The corrected addresses; aSaved false when the loans could not be saved.
QStringList CorrectBouncedAddresses(TEmprestimoManager& aLoans, const QString& aDataFolder,
                                    const QString& aApelido, const QStringList& aBefore,
                                    const QStringList& aAfter, const QString& aNewAddress,
                                    bool* aSaved);

}  // namespace people
