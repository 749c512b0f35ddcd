// Every modal question and file dialog of the shell goes through here, so that tests can answer
// them in advance instead of blocking on a dialog.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace Questions {

// Yes/No question; true for Yes.
bool AskYesNo(QWidget* aParent, const QString& aTitle, const QString& aText);
// A message with an OK button.
void Inform(QWidget* aParent, const QString& aTitle, const QString& aText,
            QMessageBox::Icon aIcon = QMessageBox::Information);
// A folder chooser; empty when cancelled.
QString ChooseFolder(QWidget* aParent, const QString& aTitle, const QString& aStart);
// A file chooser for opening; empty when cancelled.
QString ChooseFile(QWidget* aParent, const QString& aTitle, const QString& aStart,
                   const QString& aFilter);
// A file chooser for saving (it asks before replacing a file); empty when cancelled.
QString ChooseSaveFile(QWidget* aParent, const QString& aTitle, const QString& aStart,
                       const QString& aFilter);
// A chooser of several files for opening; empty when cancelled.
QStringList ChooseFiles(QWidget* aParent, const QString& aTitle, const QString& aStart,
                        const QString& aFilter);

// Tests: the next question is answered with aYes, the next chooser with aName (empty:
// cancelled). Each answer is used once; messages are recorded instead of shown while an
// answer mode is on.
void setNextAnswer(bool aYes);
void setNextFileName(const QString& aName);
// The next chooser of several files is answered with aNames (empty: cancelled).
void setNextFileNames(const QStringList& aNames);
// While on, messages and unanswered questions never open a dialog: questions answer No,
// choosers cancel, and the texts shown are kept for the test to read.
void setHeadless(bool aOn);
QStringList shownTexts();
void clearShownTexts();

}  // namespace Questions
