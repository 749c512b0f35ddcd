/*
 * Routes yes/no questions, notices and file choosers through one shared state so tests can drive
 * them. Queued answers are taken first, in the order they were pushed; headless mode answers No or
 * cancels and records the texts; otherwise the real Qt dialog is shown. shownTexts lets a test
 * read which texts were asked or shown.
 */
#include "Questions.h"

#include <QFileDialog>
#include <QStringList>

#include <deque>

namespace {
struct Answers {
    std::deque<bool> yes;
    std::deque<QString> files;
    bool headless = false;
    QStringList shown;
};
// A function-local static, shared by every call in the program.
Answers& answers() {
    static Answers a;
    return a;
}
}  // namespace

namespace Questions {

bool AskYesNo(QWidget* aParent, const QString& aTitle, const QString& aText) {
    Answers& a = answers();
    // A queued answer is used first, even in headless mode, and its text is still recorded.
    if (!a.yes.empty()) {
        const bool yes = a.yes.front();
        a.yes.pop_front();
        a.shown << aText;
        return yes;
    }
    if (a.headless) {
        a.shown << aText;
        // Headless with nothing queued counts as No.
        return false;
    }
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(aParent, aTitle, aText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void Inform(QWidget* aParent, const QString& aTitle, const QString& aText,
            QMessageBox::Icon aIcon) {
    Answers& a = answers();
    // Headless only records the text; Inform never takes anything from the answer queues.
    if (a.headless) {
        a.shown << aText;
        return;
    }
    QMessageBox box(aIcon, aTitle, aText, QMessageBox::Ok, aParent);
    box.exec();
}

// A chooser answered by a test, cancelled while headless, or shown.
template <class Show>
QString Chosen(Show aShow) {
    Answers& a = answers();
    if (!a.files.empty()) {
        QString name = a.files.front();
        a.files.pop_front();
        return name;
    }
    // Headless with an empty queue behaves like a cancelled chooser: an empty string.
    if (a.headless) return {};
    return aShow();
}

QString ChooseFolder(QWidget* aParent, const QString& aTitle, const QString& aStart) {
    return Chosen([&] { return QFileDialog::getExistingDirectory(aParent, aTitle, aStart); });
}

QString ChooseFile(QWidget* aParent, const QString& aTitle, const QString& aStart,
                   const QString& aFilter) {
    return Chosen([&] { return QFileDialog::getOpenFileName(aParent, aTitle, aStart, aFilter); });
}

QString ChooseSaveFile(QWidget* aParent, const QString& aTitle, const QString& aStart,
                       const QString& aFilter) {
    return Chosen([&] { return QFileDialog::getSaveFileName(aParent, aTitle, aStart, aFilter); });
}

QStringList ChooseFiles(QWidget* aParent, const QString& aTitle, const QString& aStart,
                        const QString& aFilter) {
    const QString chosen = Chosen([&] {
        // Several names are joined with newlines, so they travel through the single-string queue
        // that setNextFileNames also fills.
        return QFileDialog::getOpenFileNames(aParent, aTitle, aStart, aFilter).join(u'\n');
    });
    // SkipEmptyParts turns a cancel or an empty answer into an empty list rather than one empty
    // name.
    return chosen.split(u'\n', Qt::SkipEmptyParts);
}

void setNextAnswer(bool aYes) {
    answers().yes.push_back(aYes);
}
void setNextFileName(const QString& aName) {
    answers().files.push_back(aName);
}
void setNextFileNames(const QStringList& aNames) {
    answers().files.push_back(aNames.join(u'\n'));
}
void setHeadless(bool aOn) {
    answers().headless = aOn;
}
QStringList shownTexts() {
    return answers().shown;
}
void clearShownTexts() {
    answers().shown.clear();
}

}  // namespace Questions
